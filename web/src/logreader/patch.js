// Brings an element's children up to new markup while touching only what differs:
// a node of the same kind in the same place stays, with its text and attributes set
// anew; anything else is replaced. The live results are painted many times a second
// while a burst comes in; replacing them whole each time made the browser restyle
// every node of them, where new figures need only their text changed.

// Patches the children of `el` that come before `stop` (null: all of them).
export function patchChildren(el, html, stop = null) {
  const template = document.createElement('template');
  template.innerHTML = html;
  patch(el, template.content, stop);
}

function patch(to, from, stop = null) {
  const wanted = [...from.childNodes];
  let have = to.firstChild === stop ? null : to.firstChild;
  for (const want of wanted) {
    if (!have) {
      to.insertBefore(want, stop);
      continue;
    }
    const next = have.nextSibling === stop ? null : have.nextSibling;
    if (have.nodeType === want.nodeType && have.nodeName === want.nodeName) {
      if (have.nodeType === Node.ELEMENT_NODE) {
        syncAttributes(have, want);
        patch(have, want);
      } else if (have.nodeValue !== want.nodeValue) {
        have.nodeValue = want.nodeValue;
      }
    } else {
      to.replaceChild(want, have);
    }
    have = next;
  }
  while (have) {
    const next = have.nextSibling === stop ? null : have.nextSibling;
    have.remove();
    have = next;
  }
}

function syncAttributes(have, want) {
  for (const { name } of [...have.attributes]) if (!want.hasAttribute(name)) have.removeAttribute(name);
  for (const { name, value } of want.attributes) if (have.getAttribute(name) !== value) have.setAttribute(name, value);
}
