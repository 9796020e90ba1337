// Nearest whole number, a half going upwards (2.5 → 3, -2.5 → -2, -24.5 → -24).
// Math.round is exactly that, and unlike Math.floor(x + 0.5) it is right at
// 0.49999999999999994, where adding the half already rounds up to 1. Shared by
// the tool page's calculators and the Atlas.
export const roundHalfUp = (x) => Math.round(x);
