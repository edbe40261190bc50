// A phone's touch screen: a swipe to the left shows the next photo, to the
// right the one before; a swipe mostly up or down, or too short, is no
// swipe; "suivante" and "précédente" do the same with one tap.
import { move, openPage, phone, stay } from './common.mjs';

// One finger from (x, y) by (dx, dy), in ten moves, as the screen reports it.
async function swipe(page, dx, dy) {
  const box = await page.locator('figure img').boundingBox();
  const [x, y] = [box.x + box.width / 2 - dx / 2, box.y + box.height / 2 - dy / 2];
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let step = 1; step <= 10; ++step) {
    await cdp.send('Input.dispatchTouchEvent',
                   { type: 'touchMove', touchPoints: [{ x: x + dx * step / 10, y: y + dy * step / 10 }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

export async function swipeAndTap(run, site) {
  const pages = run.pages;
  const { context, page } = await openPage(run, phone, 'touch');
  await page.goto(site.url(pages[1]));
  const gestures = [
    ['a swipe to the left', () => swipe(page, -200, 20), pages[2]],
    ['a swipe to the right', () => swipe(page, 200, -20), pages[1]],
    ['a swipe upwards', () => swipe(page, -60, -200), pages[1]],
    ['a short swipe', () => swipe(page, -40, 0), pages[1]],
    ['a tap on "suivante"', () => page.tap('a[rel=next]'), pages[2]],
    ['a tap on "précédente"', () => page.tap('a[rel=prev]'), pages[1]],
  ];
  for (const [gesture, action, target] of gestures) {
    const from = page.url();
    const reached = site.url(target) === from ? await stay(page, action) : await move(page, action, site.url(target));
    run.check(reached === site.url(target), `${gesture} on ${from} leads to ${reached}, not ${target}`);
  }
  await context.close();
}
