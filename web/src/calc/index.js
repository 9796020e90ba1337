// The six calculators: each module exports its initialiser, calculate and restore functions.
export {};
