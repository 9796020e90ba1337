// Tool page start-up (placeholder until the shell lands).
import * as calc from './calc/index.js';
Object.assign(window, calc);
