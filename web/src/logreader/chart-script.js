// Entry of logreader-chart.js: the chart's functions for the page's log reader.
import { drawDamageChart, updateDamageChart, destroyDamageChart, damageChartData } from './chart.js';

window.OrrimDamageChart = { drawDamageChart, updateDamageChart, destroyDamageChart, damageChartData };
