// The Atlas page's application module: styles, the built-in data set, and the
// application rendered under strict mode into #root.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import 'leaflet/dist/leaflet.css';
import './fonts.css';
import './atlas.css';
import dataset from 'virtual:named-monsters';
import App from './App.jsx';
import { ID } from './names.js';

// A separate chunk, fetched only now that the map is wanted.
const loadLeaflet = () => import('leaflet');

createRoot(document.getElementById(ID.root)).render(
  <StrictMode>
    <App dataset={dataset} loadLeaflet={loadLeaflet} />
  </StrictMode>,
);
