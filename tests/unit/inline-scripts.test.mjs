// The build's check that no built document holds script the content security policy
// would refuse to run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inlineScriptFaults } from '../../web/build.mjs';

test('inline scripts, inline handlers and javascript: addresses are faults; script files and data blocks are not', () => {
  const cases = [
    ['<script src="main.js" defer></script>', 0],
    ['<script type="module" src="./assets/index-1.js"></script>', 0],
    ['<script type="application/ld+json">{"a":1}</script>', 0],
    ['<p data-onion="x" class="on">on click=nothing</p>', 0],
    ['<script>\n  syncNav();\n</script>', 1],
    ['<script type="module">import x from "./x.js";</script>', 1],
    ['<SCRIPT type="text/javascript">x()</SCRIPT>', 1],
    ['<button id="b"\n  onclick="go()">Go</button>', 1],
    ['<img src=x onerror=alert(1)>', 1],
    ['<a href="javascript:void(0)">x</a>', 1],
    ["<form action='javascript:go()'></form>", 1],
  ];
  for (const [html, n] of cases) assert.equal(inlineScriptFaults(html).length, n, html);
  assert.deepEqual(inlineScriptFaults('<b onmouseover="x()">'), ['inline event handler: onmouseover']);
});
