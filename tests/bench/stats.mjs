// Summaries the benchmarks print: the middle value and the 95th percentile of a
// set of samples (the upper middle for an even count, as every benchmark here
// has always read it).
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  return {
    median: s[Math.floor(s.length / 2)],
    p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))],
    n: s.length,
  };
}
