// What the content security policy tests of both suites plant in a page (browser and
// desktop window alike): as page script source, to run in the page.

// Records every refusal of the policy in window.__violations, from the start of the
// document when run as an init script.
export const RECORD_VIOLATIONS = `
  if (window === window.top) {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(e.effectiveDirective + ' blocked ' + (e.blockedURI || '(inline)') + ' in ' + e.sourceFile + ':' + e.lineNumber));
  }`;

// Markup and a script that set window.__ran if they ran: an inline handler on a broken
// picture, a javascript: link and an inline handler on a button (both clicked), and an
// inline script. Four refusals, then.
export const PLANT = `
  document.body.insertAdjacentHTML('beforeend',
    '<img src="missing-picture.png" onerror="window.__ran = 1">' +
    '<a id="planted-link" href="javascript:window.__ran = 2">x</a>' +
    '<button id="planted-button" onclick="window.__ran = 3">x</button>');
  const planted = document.createElement('script');
  planted.textContent = 'window.__ran = 4';
  document.body.appendChild(planted);
  document.getElementById('planted-link').click();
  document.getElementById('planted-button').click();`;
