// Small DOM helpers of the Atlas page, shared by the application and the add-ons.

export function el(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Sets an element's text only when it differs. A lone text node is changed in
// place, so that a text the page's renderer owns keeps its node.
export function setText(node, text) {
  if (!node || node.textContent === text) return;
  const only = node.childNodes.length === 1 ? node.firstChild : null;
  if (only && only.nodeType === 3) only.nodeValue = text;
  else node.textContent = text;
}
