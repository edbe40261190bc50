// Plays a slideshow of the modern presentation in headless Chromium, read
// from file:// and from a static web server it starts on 127.0.0.1, with
// the checks of play/: every page on a phone and a desktop (axe-core,
// layout, targets, focus), the keyboard and the back button, the automatic
// show on the page's clock, touch, the pages without JavaScript, the
// image's density; or, for a show made again, the links kept from before.
// Usage: node play_viewer.mjs <expectations.json>; the browser's profile
// goes to TMPDIR.
// The expectations: { folder, delaySeconds, photos: [{ page, image,
// caption, double }] in order } for the whole show (caption: as shown, ""
// for none; double: the page offers a 2x image), or { folder, deepLinks:
// [{ page, image, position }] } for the links. Exits 0 when every check
// passes, 1 when one fails, and 3 when the browser itself went away before
// the checks were done.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { serveFolder } from '../support/static_server.mjs';
import { fileSite, httpSite } from './play/common.mjs';
import { playOnTheClock } from './play/clock.mjs';
import { pickDensity } from './play/density.mjs';
import { walkWithKeys } from './play/keys.mjs';
import { openDeepLinks } from './play/links.mjs';
import { checkEveryPage } from './play/pages.mjs';
import { readWithoutScript } from './play/plain.mjs';
import { swipeAndTap } from './play/touch.mjs';

const expected = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const failures = [];
const server = await serveFolder(expected.folder);
const [disk, web] = [fileSite(expected.folder), httpSite(server.origin)];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const run = {
  browser,
  expected,
  pages: (expected.photos ?? []).map((photo) => photo.page),
  check: (ok, what) => { if (!ok) failures.push(what); },
};
let browserLost = false;

try {
  if (expected.photos) {
    await checkEveryPage(run, web);
    for (const site of [disk, web]) {
      await walkWithKeys(run, site);
      await playOnTheClock(run, site);
    }
    await swipeAndTap(run, web);
    await readWithoutScript(run, disk);
    await pickDensity(run, web);
  }
  if (expected.deepLinks) {
    for (const site of [disk, web]) await openDeepLinks(run, site);
  }
} catch (error) {
  if (!/has been closed|crashed/i.test(error.message)) throw error;
  console.error(`the browser went away: ${error.message}`);
  browserLost = true;
} finally {
  await browser.close().catch(() => {});
  await server.close();
}

if (browserLost) process.exit(3);
for (const failure of failures) console.error(failure);
console.log(failures.length ? `${failures.length} checks failed` : 'every check passed');
process.exit(failures.length ? 1 : 0);
