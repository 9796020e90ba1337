// Zone names on screen: when the tiles' own lettering reads, and which labels
// can stand together without running into each other. Pure.

// Screen pixels from which the tiles' own lettering reads well enough.
export const TILE_LETTERING_READABLE = 12;

// Which of a list of screen boxes ({ left, top, right, bottom }) can be shown
// together: in list order, each one is kept unless it comes within `gap` pixels
// of one kept before it. Returns the kept indices.
export function keepApart(boxes, gap = 4) {
  const kept = [];
  boxes.forEach((b, i) => {
    const clash = kept.some((k) => {
      const o = boxes[k];
      return b.left < o.right + gap && o.left < b.right + gap && b.top < o.bottom + gap && o.top < b.bottom + gap;
    });
    if (!clash) kept.push(i);
  });
  return kept;
}
