// Share links: a tool's inputs in the page address ("#castspeed?spellSpeed=3&dex=230").
// Opening one shows the tool with those inputs, held apart from the stored entries
// until the player keeps them.
import { holdKeys, releaseKeys } from '../storage.js';
import { routeFromHash } from '../router.js';
import { toolFor, TOOLS } from './tools.js';

// Longer than any honest link of these tools; anything beyond is not read at all.
export const MAX_QUERY = 600;

// "#castspeed?a=1" → { route: "castspeed", query: "a=1" }; null without a query.
export function linkFromHash(hash) {
  const text = String(hash || '').replace(/^#/, '');
  const at = text.indexOf('?');
  if (at < 0) return null;
  return { route: routeFromHash(text.slice(0, at)), query: text.slice(at + 1) };
}

// The values a link holds for `tool`, or undefined when the link is not understood:
// a parameter the tool does not have, one given twice, or a value it cannot take.
export function readLink(tool, query) {
  if (query.length > MAX_QUERY) return undefined;
  let params;
  try {
    params = new URLSearchParams(query);
  } catch (_) {
    return undefined;
  }
  const names = [...params.keys()];
  if (names.length === 0) return undefined;
  const known = new Set(tool.names);
  if (names.some((n) => !known.has(n)) || new Set(names).size !== names.length) return undefined;
  return tool.read(params);
}

// The address of the tool page (never a widget's) showing `pairs` for `route`.
export function linkUrl(location, route, pairs) {
  const base = `${location.origin === 'null' ? '' : location.origin}${location.pathname}`;
  const query = new URLSearchParams(pairs).toString();
  return `${base}#${route}${query ? `?${query}` : ''}`;
}

// ---- On the page ----------------------------------------------------------------

let preview = null; // { tool, banner }

function sectionOf(route) {
  const section = document.getElementById(route);
  return section && section.classList.contains('page') ? section : null;
}

// The banner of a tool's panel, made on first use.
function bannerFor(route) {
  const section = sectionOf(route);
  if (!section) return null;
  let banner = section.querySelector('.link-banner');
  if (banner) return banner;
  const panel = section.querySelector('.tool-panel');
  const header = panel?.querySelector('.tool-panel-header');
  if (!header) return null;
  banner = document.createElement('div');
  banner.className = 'link-banner';
  banner.setAttribute('role', 'status');
  banner.hidden = true;
  header.after(banner);
  return banner;
}

function fillBanner(banner, { title, detail, buttons, error }) {
  const text = document.createElement('p');
  text.className = 'link-banner-text';
  text.textContent = title;
  if (detail) {
    const small = document.createElement('small');
    small.textContent = detail;
    text.append(small);
  }
  const actions = document.createElement('div');
  actions.className = 'link-banner-actions';
  actions.append(...buttons.map(([label, cls, onClick]) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = cls;
    b.textContent = label;
    b.addEventListener('click', onClick);
    return b;
  }));
  banner.replaceChildren(text, actions);
  banner.classList.toggle('is-error', Boolean(error));
  banner.hidden = false;
}

// The address without the link's query, so that a reload shows the stored entries.
function dropQuery(route) {
  try {
    const url = `${window.location.pathname}${window.location.search}#${route}`;
    window.history.replaceState(window.history.state, '', url);
  } catch (_) {
    // A page that cannot rewrite its address keeps the link in it.
  }
}

// Ends the shown link: its tool's keys are written again and the banner goes.
// Returns its tool, or null when no link was shown.
function closePreview() {
  if (!preview) return null;
  const { tool, banner } = preview;
  preview = null;
  releaseKeys(tool.keys);
  banner.hidden = true;
  banner.replaceChildren();
  return tool;
}

function endPreview({ keep }) {
  const tool = closePreview();
  if (!tool) return;
  // Keeping stores what the tool shows (its calculation saves); discarding reads the
  // stored entries back.
  if (keep) tool.commit();
  else tool.reload();
  dropQuery(tool.route);
}

// Another character came in: a link being shown is dropped, its tool then reloads.
export function dropLinkPreview() {
  closePreview();
}

// Reads the address; shows a link's inputs or says it was not understood.
export function showLinkFromAddress() {
  const link = linkFromHash(window.location.hash);
  if (!link) return;
  const tool = toolFor(link.route);
  if (!tool || !sectionOf(tool.route)) return;
  const banner = bannerFor(tool.route);
  if (!banner) return;
  // A second link replaces the first; what the first showed is not kept.
  if (preview) endPreview({ keep: false });
  const values = readLink(tool, link.query);
  if (values === undefined) {
    fillBanner(banner, {
      title: 'This link was not understood.',
      detail: 'The tool shows your stored entries.',
      error: true,
      buttons: [['Close', '', () => {
        banner.hidden = true;
      }]],
    });
    dropQuery(tool.route);
    return;
  }
  holdKeys(tool.keys);
  preview = { tool, banner };
  tool.apply(values);
  fillBanner(banner, {
    title: 'From a link',
    detail: 'Your stored entries stay as they are unless you keep these.',
    buttons: [
      ['Keep', 'is-primary', () => endPreview({ keep: true })],
      ['Discard', '', () => endPreview({ keep: false })],
    ],
  });
}

async function copyText(text) {
  try {
    if (navigator.clipboard && window.isSecureContext) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch (_) {
    // Falls through to the older way.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  let ok;
  try {
    ok = document.execCommand('copy');
  } catch (_) {
    ok = false;
  }
  area.remove();
  return ok;
}

function addCopyButton(tool) {
  const section = sectionOf(tool.route);
  const header = section?.querySelector('.tool-panel-header');
  if (!header || header.querySelector('.share-link-btn')) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'share-link-btn';
  button.title = 'Copy a link that opens this tool with these inputs';
  button.innerHTML = '<i class="fa-solid fa-link" aria-hidden="true"></i><span>Copy link</span>';
  const status = document.createElement('span');
  status.className = 'share-status';
  status.setAttribute('role', 'status');
  // The header's buttons stay together, beside the title or, where it leaves no
  // room, on a row of their own under it.
  const widget = header.querySelector(':scope > .widget-launch-btn');
  const group = document.createElement('div');
  group.className = 'tool-actions';
  header.insertBefore(group, widget);
  group.append(status, button);
  if (widget) group.append(widget);
  let timer = 0;
  button.addEventListener('click', async () => {
    const url = linkUrl(window.location, tool.route, tool.current());
    button.dataset.link = url;
    const ok = await copyText(url);
    section.querySelector('.share-fallback')?.remove();
    if (ok) {
      status.textContent = 'Link copied';
    } else {
      // No clipboard here: the link stands selected for the player to copy.
      status.textContent = '';
      const field = document.createElement('input');
      field.type = 'text';
      field.readOnly = true;
      field.className = 'share-fallback';
      field.value = url;
      field.setAttribute('aria-label', 'Link to copy');
      header.after(field);
      field.select();
    }
    clearTimeout(timer);
    timer = setTimeout(() => {
      status.textContent = '';
    }, 2500);
  });
}

export function initLinks() {
  for (const tool of TOOLS) addCopyButton(tool);
  window.addEventListener('hashchange', showLinkFromAddress);
  showLinkFromAddress();
}
