// The log reader page in Chromium for the benchmarks, with a chat.log chosen: in a
// fresh context that reaches only the loopback server, the file given through the
// page's file input, as in a browser without the File System Access API (whose
// picker cannot be driven here); either way the log reader's worker reads a File.
import { isolateNetwork } from '../e2e/harness.mjs';

// `beforeChoosing(page)` runs on the loaded page before the file is chosen.
export async function logReaderWithFile(browser, serverUrl, file, { beforeChoosing } = {}) {
  const context = await browser.newContext();
  await isolateNetwork(context);
  await context.addInitScript(() => {
    window.showOpenFilePicker = undefined;
  });
  const page = await context.newPage();
  await page.goto(`${serverUrl}index.html#logreader`);
  if (beforeChoosing) await beforeChoosing(page);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#lrOpenBtn')]);
  await chooser.setFiles(file);
  return page;
}
