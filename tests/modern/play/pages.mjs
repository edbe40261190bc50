// Every page of the show on a phone, held upright and sideways, and on a
// desktop: axe-core finds nothing against WCAG 2.2 A and AA nor its best
// practices; nothing moves once painted, though the script and the images
// come late; nothing scrolls sideways; the photo takes the phone's width
// upright and its height sideways; every control is a target large enough
// for the screen's pointer; on the desktop, the keyboard's focus is always
// seen, on every control it reaches.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { desktop, openPage, phone, phoneSideways } from './common.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

const screens = [
  { name: 'phone', options: phone, axe: true, target: 44, photo: 'width' },
  { name: 'phone held sideways', options: phoneSideways, axe: false, target: 44, photo: 'height' },
  { name: 'desktop', options: desktop, axe: true, target: 24, photo: null, focus: true },
];

// The script and the images late, as on a slow line, so that the page is
// painted before they come; the layout shifts summed up on every page.
async function slowLine(context) {
  await context.route((url) => /(viewer\.js|\.jpg|\.png)$/.test(url.pathname), async (route) => {
    await new Promise((later) => setTimeout(later, 300));
    await route.continue();
  });
  await context.addInitScript(() => {
    window.layoutShift = 0;
    new PerformanceObserver((list) => {
      for (const shift of list.getEntries()) window.layoutShift += shift.value;
    }).observe({ type: 'layout-shift', buffered: true });
  });
}

async function axeViolations(page) {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async (tags) => (await axe.run(document, { preload: false, runOnly: tags }))
    .violations.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`), axeTags);
}

// The page's width against the screen's, the parts of it that scroll or cut
// their content sideways, the photo's size, and the controls smaller than
// `least` CSS pixels either way.
function measure(page, least) {
  return page.evaluate((least) => {
    const image = document.querySelector('figure img');
    const box = image && image.getBoundingClientRect();
    const small = [...document.querySelectorAll('a[href], button, input, select, textarea')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => [e, e.getBoundingClientRect()])
      .filter(([, r]) => r.width < least || r.height < least)
      .map(([e, r]) => `"${(e.textContent || e.type).trim()}" ${Math.round(r.width)}x${Math.round(r.height)}`);
    const clipped = [...document.querySelectorAll('body *')]
      .filter((e) => !e.matches('input, select, textarea') && getComputedStyle(e).overflowX !== 'visible'
                     && e.scrollWidth > e.clientWidth + 1)
      .map((e) => `${e.tagName.toLowerCase()} ${e.scrollWidth} px in ${e.clientWidth}`);
    return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth, height: innerHeight,
             photo: box && { width: box.width, height: box.height }, small, clipped };
  }, least);
}

// Tabs through the page once round; tells each stop where the focus is not
// plainly seen: no outline of at least 2 px, outside the screen or under
// something else.
async function unseenFocus(page) {
  const unseen = [];
  const first = [];
  for (let stop = 0; stop < 60; ++stop) {
    await page.keyboard.press('Tab');
    const focus = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const r = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      const x = Math.min(Math.max(r.left + r.width / 2, 0), innerWidth - 1);
      const y = Math.min(Math.max(r.top + r.height / 2, 0), innerHeight - 1);
      const top = document.elementFromPoint(x, y);
      return {
        name: `${e.tagName.toLowerCase()} "${(e.textContent || e.type || '').trim()}" ${e.getAttribute('href') ?? ''}`,
        outlined: e.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2,
        onScreen: r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth,
        onTop: !!top && (e.contains(top) || top.contains(e)),
      };
    });
    if (!focus || first.includes(focus.name)) break;
    first.push(focus.name);
    if (!focus.outlined) unseen.push(`${focus.name} has no visible outline`);
    if (!focus.onScreen || !focus.onTop) unseen.push(`${focus.name} is hidden from sight`);
  }
  if (first.length === 0) unseen.push('Tab reaches no control');
  return unseen;
}

export async function checkEveryPage(run, site) {
  const names = ['index.html', 'apercu.html', ...run.pages];
  for (const screen of screens) {
    const { context, page } = await openPage(run, screen.options, screen.name);
    await slowLine(context);
    for (const name of names) {
      const where = `${screen.name} ${name}`;
      await page.goto(site.url(name));
      const shift = await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => {
        setTimeout(() => painted(window.layoutShift), 100);
      })));
      run.check(shift === 0, `${where}: the layout shifts by ${shift} as the script and the images come`);
      if (screen.axe) {
        const violations = await axeViolations(page);
        run.check(violations.length === 0, `${where}: axe-core finds ${violations.join('; ')}`);
      }
      const layout = await measure(page, screen.target);
      run.check(layout.scrollWidth <= layout.width, `${where}: ${layout.scrollWidth} px wide in ${layout.width}`);
      run.check(layout.clipped.length === 0, `${where}: wider than their place: ${layout.clipped.join(', ')}`);
      run.check(layout.small.length === 0, `${where}: targets under ${screen.target} px: ${layout.small.join(', ')}`);
      if (layout.photo && screen.photo) {
        const along = layout.photo[screen.photo];
        const screenSide = layout[screen.photo];
        run.check(along >= 0.95 * screenSide, `${where}: the photo's ${screen.photo} is ${along} px of ${screenSide}`);
      }
      if (screen.focus) {
        for (const fault of await unseenFocus(page)) run.check(false, `${where}: ${fault}`);
      }
    }
    await context.close();
  }
}
