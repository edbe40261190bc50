// Takes the README's screenshots of the slideshow pages, in headless
// Chromium, on a phone (390 x 844, touch) and on a desktop (1366 x 768): a
// photo page of each presentation and the modern overview.
// Usage: node scripts/page-screenshots.mjs <classic slideshow folder> <modern slideshow folder> <docs folder>
// (scripts/screenshots.sh makes both slideshows with the program and runs it).
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [classic, modern, docs] = process.argv.slice(2);
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
const desktop = { viewport: { width: 1366, height: 768 } };
// The first photo's page: the classic manual one (numbered from 0), and the modern one the
// overview starts with.
const modernFirst = /id="debut" href="([^"]+)"/.exec(readFileSync(join(modern, 'apercu.html'), 'utf8'))[1];
const shots = [
  ['classique-telephone', phone, join(classic, '0-manu.html')],
  ['classique-ordinateur', desktop, join(classic, '0-manu.html')],
  ['moderne-telephone', phone, join(modern, modernFirst)],
  ['moderne-ordinateur', desktop, join(modern, modernFirst)],
  ['moderne-apercu', desktop, join(modern, 'apercu.html')],
];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                        args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  for (const [name, options, file] of shots) {
    const context = await browser.newContext({ ...options, reducedMotion: 'reduce' });
    const page = await context.newPage();
    await page.goto(pathToFileURL(file).href);
    await page.screenshot({ path: join(docs, `${name}.png`) });
    await context.close();
  }
} finally {
  await browser.close();
}
