// Plays a slideshow folder in headless Chromium and follows every link of
// its pages. Usage: node play_slideshow.mjs <expectations.json>
// The expectations: { folder, title, subtitleText, signature, withZip,
// startMode: "auto"|"manu", withComments, delaySeconds,
// images: [{ name, width, height }], zip: { name, sha256 } }; with zip, the
// cover's download link must download that file. Exits 0 when every check
// passes, 1 when one fails, and 3 when the browser itself went away (it
// crashed or was killed) before the checks were done.
import { chromium } from 'playwright-core';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const expected = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const count = expected.images.length;
const url = (name) => pathToFileURL(join(expected.folder, name)).href;
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const profile = mkdtempSync(join(tmpdir(), 'kelvora-chromium-'));
const downloads = mkdtempSync(join(tmpdir(), 'kelvora-downloads-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  acceptDownloads: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = context.pages()[0] ?? await context.newPage();
let browserLost = false;

// Opens a page, clicks the link with the given text and tells where it led.
async function follow(from, linkText) {
  await page.goto(url(from));
  try {
    await Promise.all([page.waitForURL((u) => u.href !== url(from), { timeout: 5000 }),
                       page.getByRole('link', { name: linkText, exact: true }).click({ timeout: 5000 })]);
  } catch (error) {
    return `nowhere (${error.name})`;
  }
  return page.url();
}

try {
  // The cover page.
  await page.goto(url('index.html'));
  check(await page.evaluate(() => document.characterSet) === 'UTF-8', 'index.html is not read as UTF-8');
  const cover = await page.evaluate(() => document.body.innerText);
  check(cover.includes(expected.title), `cover: title "${expected.title}" not shown`);
  check(cover.includes(expected.subtitleText), `cover: subtitle "${expected.subtitleText}" not shown`);
  check(cover.includes(expected.signature), `cover: signature "${expected.signature}" not shown`);
  const download = page.getByText('Télécharger toutes les photos');
  check((await download.count() === 1 && await download.isVisible()) === expected.withZip,
        `cover: download column shown is not ${expected.withZip}`);
  if (expected.zip) {
    try {
      const [file] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }), download.click()]);
      check(file.url() === url(expected.zip.name), `cover: download link leads to ${file.url()}`);
      const saved = join(downloads, 'download');
      await file.saveAs(saved);
      const sha256 = createHash('sha256').update(readFileSync(saved)).digest('hex');
      check(sha256 === expected.zip.sha256, `cover: the download is not ${expected.zip.name} (SHA-256 ${sha256})`);
    } catch (error) {
      check(false, `cover: no download (${error.message})`);
    }
  }
  const start = await follow('index.html', 'Visionner le diaporama');
  check(start === url(`0-${expected.startMode}.html`), `cover: start link leads to ${start}`);

  for (let n = 0; n < count; n++) {
    const image = expected.images[n];
    const title = `Diapo ${n + 1}/${count} = ${image.name}`;
    const next = n + 1 < count ? `${n + 1}-auto.html` : 'index.html';

    // Automatic page: the picture at its size, then the move after the delay.
    await page.goto(url(`${n}-auto.html`));
    const shownAt = Date.now();
    check(await page.title() === title, `${n}-auto: title is "${await page.title()}"`);
    const img = await page.evaluate(async () => {
      const i = document.querySelector('img');
      if (!i) return {};
      if (!i.complete) await new Promise((r) => { i.onload = r; i.onerror = r; });
      return { w: i.naturalWidth, h: i.naturalHeight, aw: i.width, ah: i.height };
    });
    check(img.w === image.width && img.h === image.height && img.aw === image.width && img.ah === image.height,
          `${n}-auto: picture ${image.name} loaded as ${img.w} x ${img.h}, shown ${img.aw} x ${img.ah}`);
    await page.waitForURL(url(next), { timeout: (expected.delaySeconds + 5) * 1000 });
    const waited = (Date.now() - shownAt) / 1000;
    check(waited >= expected.delaySeconds - 0.3, `${n}-auto: moved on after ${waited} s`);
    check(await follow(`${n}-auto.html`, 'Mode manuel') === url(`${n}-manu.html`), `${n}-auto: Mode manuel`);

    // Manual page: every link, and the comments column.
    const links = {
      'Mode auto- matique': `${n}-auto.html`,
      'Reculer': n > 0 ? `${n - 1}-manu.html` : 'index.html',
      'Avancer': n + 1 < count ? `${n + 1}-manu.html` : 'index.html',
      'Quitter': 'index.html',
    };
    for (const [text, target] of Object.entries(links)) {
      const reached = await follow(`${n}-manu.html`, text);
      check(reached === url(target), `${n}-manu: "${text}" leads to ${reached}, not ${target}`);
    }
    await page.goto(url(`${n}-manu.html`));
    check(await page.title() === title, `${n}-manu: title is "${await page.title()}"`);
    const cells = await page.evaluate(() => [...document.querySelectorAll('td')].map((td) => td.innerText.trim()));
    check(cells.includes(String(n + 1)) === expected.withComments, `${n}-manu: comments column`);
    const manualImg = await page.evaluate(() => document.querySelector('img')?.naturalWidth);
    check(manualImg === image.width, `${n}-manu: picture not loaded`);
  }
} catch (error) {
  if (!/has been closed|crashed/i.test(error.message)) throw error;
  console.error(`the browser went away: ${error.message}`);
  browserLost = true;
} finally {
  await context.close().catch(() => {});
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
}

if (browserLost) process.exit(3);
for (const failure of failures) console.error(failure);
console.log(failures.length ? `${failures.length} checks failed` : 'every check passed');
process.exit(failures.length ? 1 : 0);
