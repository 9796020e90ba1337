// Tools that read their entries again when the stored entries were replaced under
// them (another character chosen, here or in another window of the application).
const reloaders = [];

// `fn` puts the tool back to its page defaults, reads its stored entries and shows
// the result, exactly as at start-up but without attaching anything again.
export function onEntriesReplaced(fn) {
  reloaders.push(fn);
}

export function reloadAllTools() {
  for (const fn of reloaders) {
    try {
      fn();
    } catch (err) {
      console.error('Reloading a tool failed:', err);
    }
  }
}
