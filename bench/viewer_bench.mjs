// The modern presentation's figures, on a slideshow of 60 photo-like photos
// that bench/viewer_show writes with the presentation's composers, served
// from a static web server on 127.0.0.1:
//   (a) a photo page's weight gzip-compressed without its images: the HTML,
//       the script and the style sheet;
//   (b) the next photo on the screen after the right arrow key, from the
//       key's event to the paint of the new page's photo (its largest
//       contentful paint), median over 50 presses, in Chromium on loopback;
//   (c, d) Lighthouse's mobile run (a mid-range phone, simulated slow 4G and
//       a CPU four times slower) on a photo page and on the overview: the
//       layout shift, the largest contentful paint, and the accessibility,
//       best practices and performance scores, median of the runs.
// Usage: CHROME_PATH=/usr/bin/chromium node bench/viewer_bench.mjs [build folder] [Lighthouse runs]
//   (build folder: a -DKELVORA_BENCH=ON build, build/bench by default; 3 runs)
// Not a test: it prints the figures and the goals beside them.
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serveFolder } from '../tests/support/static_server.mjs';

const build = resolve(process.argv[2] ?? 'build/bench');
const lighthouseRuns = Number(process.argv[3] ?? 3);
const chromePath = process.env.CHROME_PATH ?? '/usr/bin/chromium';
const presses = 50;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const goal = (ok) => (ok ? 'met' : 'MISSED');

const work = mkdtempSync(join(tmpdir(), 'kelvora-viewer-bench-'));
const folder = join(work, 'Chillon');
execFileSync(join(build, 'bench', 'viewer_show'), [folder, '60'], { stdio: 'inherit' });
const photoPages = [...readFileSync(join(folder, 'apercu.html'), 'utf8').matchAll(/<a href="([^"]+\.html)"><img/g)]
  .map((match) => match[1]);
const server = await serveFolder(folder);
const url = (name) => `${server.origin}/${name}`;

try {
  // (a)
  const gzipped = (name) => gzipSync(readFileSync(join(folder, name)), { level: 6 }).length;
  const page = photoPages[1];
  const parts = [[page, gzipped(page)], ['viewer.js', gzipped('viewer.js')], ['viewer.css', gzipped('viewer.css')]];
  const weight = parts.reduce((sum, [, bytes]) => sum + bytes, 0);
  console.log(`(a) photo page, gzip level 6, without images: ${parts.map(([n, b]) => `${n} ${b} B`).join(' + ')}`
              + ` = ${weight} B = ${(weight / 1024).toFixed(2)} KB (goal <= 10 KB: ${goal(weight <= 10 * 1024)})`);

  // (b)
  const browser = await chromium.launch({ executablePath: chromePath, headless: true,
                                          args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  await context.addInitScript(() => {
    addEventListener('keydown', (event) => {
      sessionStorage.setItem('bench-key', String(performance.timeOrigin + event.timeStamp));
    }, true);
    window.benchPhotoPainted = new Promise((painted) => {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.element && entry.element.matches('figure img')) {
            painted(performance.timeOrigin + (entry.renderTime || entry.loadTime));
          }
        }
      }).observe({ type: 'largest-contentful-paint', buffered: true });
    });
  });
  const tab = await context.newPage();
  const nextFetched = () => tab.evaluate(() => {
    const source = document.querySelector('a[rel=next]').getAttribute('data-src');
    const done = () => performance.getEntriesByType('resource').some((e) => e.name.endsWith(source) && e.responseEnd > 0);
    return new Promise((ready) => {
      const poll = () => (done() ? ready() : setTimeout(poll, 20));
      poll();
    });
  });
  await tab.goto(url(photoPages[0]));
  const delays = [];
  for (let press = 0; press < presses; ++press) {
    await nextFetched();
    await tab.waitForTimeout(100);
    await Promise.all([tab.waitForURL(url(photoPages[press + 1])), tab.keyboard.press('ArrowRight')]);
    delays.push(await tab.evaluate(async () => (await window.benchPhotoPainted) - Number(sessionStorage.getItem('bench-key'))));
  }
  await browser.close();
  const shown = median(delays);
  const sorted = [...delays].sort((a, b) => a - b);
  console.log(`(b) next photo on screen after the key: median ${shown.toFixed(1)} ms over ${presses} presses`
              + ` (fastest ${sorted[0].toFixed(1)}, 90th percentile ${sorted[Math.floor(0.9 * presses)].toFixed(1)},`
              + ` slowest ${sorted[presses - 1].toFixed(1)}) (goal <= 100 ms: ${goal(shown <= 100)})`);

  // (c) and (d)
  const chrome = await chromeLauncher.launch({ chromePath, chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu'] });
  try {
    for (const [what, name] of [['photo page', photoPages[1]], ['overview', 'apercu.html']]) {
      const runs = [];
      for (let i = 0; i < lighthouseRuns; ++i) {
        const { lhr } = await lighthouse(url(name), {
          port: chrome.port, output: 'json', logLevel: 'error',
          onlyCategories: ['performance', 'accessibility', 'best-practices'],
        });
        const failed = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1
          && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'notApplicable' && a.scoreDisplayMode !== 'manual');
        runs.push({
          cls: lhr.audits['cumulative-layout-shift'].numericValue,
          lcp: lhr.audits['largest-contentful-paint'].numericValue,
          accessibility: lhr.categories.accessibility.score * 100,
          practices: lhr.categories['best-practices'].score * 100,
          performance: lhr.categories.performance.score * 100,
          failed: failed.map((a) => `${a.id} ${a.displayValue ?? a.score}`),
        });
      }
      const m = (key) => median(runs.map((r) => r[key]));
      const lcpGoal = what === 'photo page' ? ` (goal <= 2.5 s: ${goal(m('lcp') <= 2500)})` : '';
      console.log(`(c) ${what} ${name}, Lighthouse mobile, median of ${runs.length}: CLS ${m('cls').toFixed(3)}`
                  + ` (goal 0: ${goal(m('cls') === 0)}), LCP ${(m('lcp') / 1000).toFixed(2)} s${lcpGoal}`);
      console.log(`(d) ${what}: accessibility ${m('accessibility')} (goal 100: ${goal(m('accessibility') === 100)}),`
                  + ` best practices ${m('practices')} (goal 100: ${goal(m('practices') === 100)}),`
                  + ` performance ${m('performance')} (goal >= 95: ${goal(m('performance') >= 95)})`);
      const below = [...new Set(runs.flatMap((r) => r.failed))];
      if (below.length) console.log(`    audits below full marks: ${below.join('; ')}`);
    }
  } finally {
    await chrome.kill();
  }
} finally {
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
