// Main-thread CPU time between performance marks. Chromium's trace gives every
// performance.mark a thread timestamp (tts, the thread's own CPU clock), so the CPU
// time a page spent between two of its marks can be read from a trace of the
// blink.user_timing category. On a busy machine the wall time between the marks grows
// with other work; this time much less.
//
//   const trace = await traceMarks(cdpSession);   // page or browser session
//   ... page code calls performance.mark('x-s0') ... performance.mark('x-e0')
//   const cpuBetween = await trace.stop();
//   cpuBetween('x-s0', 'x-e0')                    // milliseconds, or undefined

export async function traceMarks(cdp) {
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['blink.user_timing'] }, transferMode: 'ReportEvents' });
  return {
    async stop() {
      const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
      await cdp.send('Tracing.end');
      await done;
      const tts = new Map(events.filter((e) => e.cat === 'blink.user_timing' && e.tts !== undefined).map((e) => [e.name, e.tts]));
      return (from, to) => {
        const [a, b] = [tts.get(from), tts.get(to)];
        return a !== undefined && b !== undefined ? (b - a) / 1000 : undefined;
      };
    },
  };
}
