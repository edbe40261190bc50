// The automatic show on the page's clock. Nothing moves before "Lecture";
// playing, the next photo comes after the delay and not before, and the
// show keeps playing on the next page; it holds while the pointer is on
// the photo, while the keyboard's focus is on a control, while the tab is
// hidden, and after "Pause". The visitor sets the delay from the display
// time up to ten times it, and the next page keeps it. Where the browser
// refuses storage, the address carries all this. The cover starts the show
// playing, and the back button then leads back to it, past the photos the
// show went through; a visitor who prefers less motion gets a show that
// waits for "Lecture".
import { desktop, move, openPage, stay, stopClock } from './common.mjs';

// The tab hidden and shown again as the browser tells a page.
function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function play(run, site, storage) {
  const pages = run.pages;
  const seconds = run.expected.delaySeconds;
  const delay = seconds * 1000;
  const what = `${site.name}, ${storage}`;
  const { context, page } = await openPage(run, desktop, what);
  if (storage === 'no storage') {
    await context.addInitScript(() => Object.defineProperty(window, 'sessionStorage', {
      get() { throw new DOMException('refused', 'SecurityError'); },
    }));
  }
  await stopClock(page);
  const expectStill = async (action, why) => {
    const from = page.url();
    const at = await stay(page, action);
    run.check(at === from, `${what}: the show moved on ${why}, to ${at}`);
  };
  const expectNext = async (action, target, why) => {
    const reached = await move(page, action, site.url(target));
    run.check(reached === site.url(target), `${what}: ${why}, the show is at ${reached}, not ${target}`);
  };
  const playButton = page.locator('#lecture');
  const runFor = (ms) => () => page.clock.runFor(ms);

  await page.goto(site.url(pages[0]));
  await expectStill(runFor(2 * delay), 'before Lecture');
  await page.getByRole('button', { name: 'Lecture' }).click();
  await expectStill(runFor(delay - 100), 'before the delay');
  await expectNext(runFor(200), pages[1], 'after Lecture and the delay');
  run.check(await playButton.textContent() === 'Pause', `${what}: the show does not play on the next page`);

  await page.hover('figure img');
  await expectStill(runFor(2 * delay), 'under the pointer');
  await page.mouse.move(1, 1);
  await expectNext(runFor(delay + 100), pages[2], 'once the pointer left the photo');

  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await expectStill(runFor(2 * delay), `with the focus on ${await page.evaluate(() => document.activeElement.textContent)}`);
  await page.evaluate(() => document.activeElement.blur());
  await setHidden(page, true);
  await expectStill(runFor(2 * delay), 'in a hidden tab');
  await setHidden(page, false);
  await expectNext(runFor(delay + 100), 'index.html', 'once the tab was shown again');

  await page.goto(site.url(pages[0]));
  const range = page.locator('#duree input');
  const [min, max] = [Number(await range.getAttribute('min')), Number(await range.getAttribute('max'))];
  run.check(min === seconds && max >= 10 * seconds, `${what}: the delay goes from ${min} to ${max} s`);
  await range.focus();
  await page.keyboard.press('End');
  const shown = await page.locator('#duree output').textContent();
  run.check(shown === `${max} s`, `${what}: the delay at its end shows "${shown}"`);
  await playButton.click();
  await expectStill(runFor(delay + 100), 'before the delay set by the visitor');
  await expectNext(runFor((max - seconds) * 1000), pages[1], 'after the delay set by the visitor');
  const kept = await range.inputValue();
  run.check(kept === String(max), `${what}: the next page's delay is ${kept} s, not ${max}`);
  await page.getByRole('button', { name: 'Pause' }).click();
  await expectStill(runFor(20 * max * 1000), 'after Pause');
  await context.close();
}

async function startFromTheCover(run, site, reducedMotion) {
  const pages = run.pages;
  const delay = run.expected.delaySeconds * 1000;
  const what = `${site.name}, ${reducedMotion} motion`;
  const { context, page } = await openPage(run, { ...desktop, reducedMotion }, what);
  await stopClock(page);
  await page.goto(site.url('index.html'));
  const reached = await move(page, () => page.getByRole('link', { name: 'Visionner le diaporama' }).click(),
                             site.url(pages[0]));
  run.check(reached === site.url(pages[0]), `${what}: the cover's start leads to ${reached}`);
  const label = await page.locator('#lecture').textContent();
  if (reducedMotion === 'reduce') {
    run.check(label === 'Lecture', `${what}: the show starts with "${label}" on its button`);
    const at = await stay(page, () => page.clock.runFor(2 * delay));
    run.check(at === site.url(pages[0]), `${what}: the show moved on by itself to ${at}`);
    await page.locator('#lecture').click();
  } else {
    run.check(label === 'Pause', `${what}: the show starts with "${label}" on its button`);
  }
  for (const target of pages.slice(1, 3)) {
    const at = await move(page, () => page.clock.runFor(delay + 100), site.url(target));
    run.check(at === site.url(target), `${what}: playing, the show is at ${at}, not ${target}`);
  }
  const back = await move(page, () => page.goBack(), site.url('index.html'));
  run.check(back === site.url('index.html'), `${what}: back from the show playing leads to ${back}, not the cover`);
  await context.close();
}

export async function playOnTheClock(run, site) {
  for (const storage of ['sessionStorage', 'no storage']) await play(run, site, storage);
  for (const reducedMotion of ['no-preference', 'reduce']) await startFromTheCover(run, site, reducedMotion);
}
