// Characters, share links and pinned results, started after every tool.
import { registerCalculatorReloads } from './tools.js';
import { initLinks, dropLinkPreview } from './links.js';
import { initPins } from './pin.js';
import { initCharacters, onCharacterSwitch } from '../characters/picker.js';

export function initPlayerTools() {
  registerCalculatorReloads();
  onCharacterSwitch(dropLinkPreview);
  initCharacters();
  initPins();
  initLinks();
}
