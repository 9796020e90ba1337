// The "Damage over time" chart under the breakdown: bow, melee and proc damage per
// time bucket, drawn with uPlot in the page's colours, values shown under the pointer.
import uPlot from 'uplot';
import { formatCount, clockText } from './format.js';

export { clockText };

export const SERIES_STYLE = {
  bow: { label: 'Bow', stroke: '#d78a0a', fill: 'rgba(215, 138, 10, 0.22)' },
  melee: { label: 'Melee', stroke: '#c8553d', fill: 'rgba(200, 85, 61, 0.18)' },
  proc: { label: 'Procs', stroke: '#5fa8a0', fill: 'rgba(95, 168, 160, 0.16)' },
};

const HEIGHT = 240;
const charts = new WeakMap();

// Tick steps of the time axis, in seconds: round clock times.
const TIME_STEPS = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400];

// "5 s", "1 min", "2 h": the bucket size as the chart's note names it.
export function bucketText(seconds) {
  if (seconds % 3600 === 0) return `${seconds / 3600} h`;
  if (seconds % 60 === 0) return `${seconds / 60} min`;
  return `${seconds} s`;
}

function themeColour(el, name, fallback) {
  return getComputedStyle(el).getPropertyValue(name).trim() || fallback;
}

// Draws the chart at the end of the results element. Returns the uPlot instance;
// destroyDamageChart takes it away again.
export function drawDamageChart(resultsEl, series) {
  const box = document.createElement('div');
  box.className = 'lr-chart';
  const title = document.createElement('h3');
  title.className = 'lr-chart-title';
  title.textContent = 'Damage over time';
  const note = document.createElement('p');
  note.className = 'lr-chart-note';
  note.textContent = noteText(series);
  const plot = document.createElement('div');
  plot.className = 'lr-chart-plot';
  box.append(title, note, plot);
  resultsEl.appendChild(box);

  const text = themeColour(box, '--veyra-text-soft', '#b9ada0');
  const grid = 'rgba(215, 190, 160, 0.09)';
  const font = '12px Inter, system-ui, sans-serif';
  const axis = { stroke: text, font, grid: { stroke: grid, width: 1 }, ticks: { stroke: grid, width: 1 } };
  const chart = new uPlot(
    {
      width: Math.max(280, plot.clientWidth),
      height: HEIGHT,
      scales: { x: { time: false }, y: { range: (u, min, max) => [0, max > 0 ? max * 1.08 : 1] } },
      axes: [
        {
          ...axis,
          space: 72,
          incrs: TIME_STEPS,
          values: (u, ticks) => {
            const withSeconds = ticks.some((s) => s % 60 !== 0);
            return ticks.map((s) => clockText(s, withSeconds));
          },
        },
        { ...axis, size: 56, values: (u, ticks) => ticks.map((v) => formatCount(Math.round(v))) },
      ],
      cursor: { points: { size: 7 }, drag: { x: false, y: false } },
      legend: { live: true },
      series: [
        { label: 'Time', value: (u, s) => (s == null ? '–' : clockText(s, true)) },
        ...['bow', 'melee', 'proc'].map((k) => ({
          ...SERIES_STYLE[k],
          width: 1.5,
          paths: uPlot.paths.stepped({ align: 1 }),
          points: { show: false },
          value: (u, v) => (v == null ? '–' : formatCount(v)),
        })),
      ],
    },
    // On the time axis, seconds since the midnight before the log's first timestamp.
    chartData(series),
    plot,
  );

  // The chart follows the width of the results panel.
  const resize = new ResizeObserver(() => {
    const width = plot.clientWidth;
    if (width > 0 && width !== chart.width) chart.setSize({ width, height: HEIGHT });
  });
  resize.observe(plot);
  charts.set(resultsEl, { chart, resize, series });
  return chart;
}

const chartData = (series) => [series.x.map((s) => series.origin + s), series.bow, series.melee, series.proc];
const noteText = (series) => `Damage per ${bucketText(series.bucketSeconds)}, from the log's first timestamp`;

// Shows new figures in the chart drawn in the results element (a log that grows).
export function updateDamageChart(resultsEl, series) {
  const drawn = charts.get(resultsEl);
  if (!drawn) return false;
  drawn.series = series;
  drawn.chart.setData(chartData(series));
  const note = drawn.chart.root.closest('.lr-chart')?.querySelector('.lr-chart-note');
  if (note) note.textContent = noteText(series);
  return true;
}

export function destroyDamageChart(resultsEl) {
  const drawn = charts.get(resultsEl);
  if (!drawn) return;
  drawn.resize.disconnect();
  const box = drawn.chart.root.closest('.lr-chart');
  drawn.chart.destroy();
  box?.remove();
  charts.delete(resultsEl);
}

// What the chart of a results element shows: the bucket size, the bucket starts and
// the three series, as drawn.
export function damageChartData(resultsEl) {
  const drawn = charts.get(resultsEl);
  if (!drawn) return null;
  const [clock, bow, melee, proc] = drawn.chart.data;
  const { origin, bucketSeconds } = drawn.series;
  return { origin, bucketSeconds, x: clock.map((s) => s - origin), bow, melee, proc };
}
