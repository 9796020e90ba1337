// Entry of logreader-chart.js: the chart's functions for the page's log reader.
import { drawDamageChart, destroyDamageChart, damageChartData } from './chart.js';

window.OrrimDamageChart = { drawDamageChart, destroyDamageChart, damageChartData };
