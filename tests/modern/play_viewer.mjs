// Checks a slideshow of the modern presentation in headless Chromium from
// file://: no page breaks WCAG 2.2 A or AA as axe-core reads it, nor scrolls
// sideways on a phone, where the photo takes the screen's width; the keys
// move through the show; Lecture and Pause drive it on the page's clock;
// the cover starts it playing unless the visitor prefers less motion.
// Usage: node play_viewer.mjs <expectations.json>; the browser's profile
// goes to TMPDIR.
// The expectations: { folder, delaySeconds, pages: [photo page names in
// order] }. Exits 0 when every check passes, 1 when one fails, and 3 when
// the browser itself went away before the checks were done.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const expected = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const url = (name) => pathToFileURL(join(expected.folder, name)).href;
const pages = expected.pages;
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const desktop = { viewport: { width: 1366, height: 768 } };

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
let browserLost = false;

// Waits for the page to leave for `target` after `action`; tells where it is.
async function move(page, action, target) {
  await Promise.all([page.waitForURL(url(target), { timeout: 5000 }).catch(() => {}), action()]);
  return page.url();
}

try {
  for (const [device, options] of [['phone', phone], ['desktop', desktop]]) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.on('pageerror', (error) => check(false, `${device} ${page.url()}: script error ${error.message}`));
    for (const name of ['index.html', 'apercu.html', ...pages]) {
      await page.goto(url(name));
      await page.addScriptTag({ content: axeSource });
      const violations = await page.evaluate(async () => (await axe.run(document, {
        preload: false,
        runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'],
      })).violations.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
      check(violations.length === 0, `${device} ${name}: axe-core finds ${violations.join('; ')}`);
      if (device !== 'phone') continue;
      const layout = await page.evaluate(() => {
        const image = document.querySelector('figure img');
        return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth,
                 photo: image ? image.getBoundingClientRect().width : null };
      });
      check(layout.scrollWidth <= layout.width, `phone ${name}: ${layout.scrollWidth} px wide in ${layout.width}`);
      check(layout.photo === null || layout.photo >= 0.95 * layout.width,
            `phone ${name}: the photo is ${layout.photo} px wide in ${layout.width}`);
    }
    await context.close();
  }

  const context = await browser.newContext(desktop);
  const page = await context.newPage();
  await page.goto(url(pages[0]));
  const keys = [['ArrowRight', pages[1]], ['ArrowLeft', pages[0]], ['End', pages[pages.length - 1]],
                ['Home', pages[0]], ['ArrowLeft', 'index.html']];
  for (const [key, target] of keys) {
    const from = page.url();
    const reached = await move(page, () => page.keyboard.press(key), target);
    check(reached === url(target), `${key} from ${from} leads to ${reached}, not ${target}`);
  }
  await page.goto(url(pages[1]));
  const escaped = await move(page, () => page.keyboard.press('Escape'), `apercu.html#${pages[1].replace(/\.html$/, '')}`);
  check(escaped.endsWith(`apercu.html#${pages[1].replace(/\.html$/, '')}`), `Escape leads to ${escaped}`);
  await context.close();

  // The show on the page's clock: nothing moves before Lecture, the next
  // photo comes after the delay, playing, and Pause holds it; where the
  // browser refuses storage, the address carries the play state and is
  // then put back as it was.
  for (const storage of ['sessionStorage', 'no storage']) {
    const show = await browser.newContext(desktop);
    if (storage === 'no storage') {
      await show.addInitScript(() => Object.defineProperty(window, 'sessionStorage', {
        get() { throw new DOMException('refused', 'SecurityError'); },
      }));
    }
    const page = await show.newPage();
    page.on('pageerror', (error) => check(false, `${storage} ${page.url()}: script error ${error.message}`));
    await page.clock.install();
    await page.goto(url(pages[0]));
    const delay = expected.delaySeconds * 1000;
    await page.clock.runFor(2 * delay);
    check(page.url() === url(pages[0]), `${storage}: the show moved on before Lecture, to ${page.url()}`);
    await page.getByRole('button', { name: 'Lecture' }).click();
    const played = await move(page, () => page.clock.runFor(delay + 100), pages[1]);
    check(played === url(pages[1]), `${storage}: after Lecture and the delay, the show is at ${played}`);
    const pause = page.getByRole('button', { name: 'Pause' });
    check(await pause.count() === 1, `${storage}: the show does not play on the next page`);
    if (await pause.count() === 1) await pause.click();
    await page.clock.runFor(2 * delay);
    check(page.url() === url(pages[1]), `${storage}: the show moved on after Pause, to ${page.url()}`);
    await show.close();
  }

  // The cover's automatic start plays the show, but waits for Lecture when
  // the visitor prefers less motion.
  for (const [reducedMotion, label] of [['no-preference', 'Pause'], ['reduce', 'Lecture']]) {
    const start = await browser.newContext({ ...desktop, reducedMotion });
    const cover = await start.newPage();
    await cover.goto(url('index.html'));
    const reached = await move(cover, () => cover.getByRole('link', { name: 'Visionner le diaporama' }).click(),
                               pages[0]);
    check(reached === url(pages[0]), `${reducedMotion}: the cover's start leads to ${reached}`);
    const shown = await cover.locator('#lecture').textContent();
    check(shown === label, `${reducedMotion}: the show starts with "${shown}" on its button`);
    await start.close();
  }
} catch (error) {
  if (!/has been closed|crashed/i.test(error.message)) throw error;
  console.error(`the browser went away: ${error.message}`);
  browserLost = true;
} finally {
  await browser.close().catch(() => {});
}

if (browserLost) process.exit(3);
for (const failure of failures) console.error(failure);
console.log(failures.length ? `${failures.length} checks failed` : 'every check passed');
process.exit(failures.length ? 1 : 0);
