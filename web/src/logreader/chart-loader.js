// The damage chart's code, uPlot with it, is a script of its own beside main.js: the
// page starts without it and fetches it once, when a log is first read.
export const CHART_SCRIPT = 'logreader-chart.js';

let loading = null;

// Resolves to the chart's functions (drawDamageChart, destroyDamageChart,
// damageChartData). A failed fetch is tried again at the next call.
export function loadDamageChart() {
  loading ??= new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = CHART_SCRIPT;
    script.onload = () => {
      if (window.OrrimDamageChart) resolve(window.OrrimDamageChart);
      else reject(new Error(`${CHART_SCRIPT} did not define the chart`));
    };
    script.onerror = () => reject(new Error(`could not load ${CHART_SCRIPT}`));
    document.head.append(script);
  }).catch((err) => {
    loading = null;
    throw err;
  });
  return loading;
}

// No chart can have been drawn before the script has come, so until then there is
// nothing to take away and no data to give.
export function destroyDamageChart(resultsEl) {
  window.OrrimDamageChart?.destroyDamageChart(resultsEl);
}

export function damageChartData(resultsEl) {
  return window.OrrimDamageChart?.damageChartData(resultsEl) ?? null;
}
