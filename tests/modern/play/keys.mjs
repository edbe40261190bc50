// The keyboard through the whole show: the arrows from photo to photo and
// past the last to the cover, Home and End, Space for Lecture and Pause,
// Escape to the overview at the photo's thumbnail; the keys of a focused
// control stay that control's. Then the browser's back button, which
// returns through the photos the visitor chose, one entry each.
import { desktop, move, openPage, overviewAt, stay, stopClock } from './common.mjs';

async function walk(run, site, page) {
  const pages = run.pages;
  const last = pages[pages.length - 1];
  const legs = [
    [pages[0], [...pages.slice(1).map((name) => ['ArrowRight', name]), ['ArrowRight', 'index.html']]],
    [pages[0], [['End', last], ['Home', pages[0]], ['ArrowLeft', 'index.html']]],
    [last, [['ArrowLeft', pages[pages.length - 2]], ['Escape', overviewAt(pages[pages.length - 2])]]],
  ];
  for (const [start, keys] of legs) {
    await page.goto(site.url(start));
    for (const [key, target] of keys) {
      const from = page.url();
      const reached = await move(page, () => page.keyboard.press(key), site.url(target));
      run.check(reached === site.url(target), `${site.name}: ${key} from ${from} leads to ${reached}, not ${target}`);
    }
  }

  await page.goto(site.url(pages[1]));
  const play = page.locator('#lecture');
  for (const label of ['Pause', 'Lecture']) {
    const at = await stay(page, () => page.keyboard.press(' '));
    run.check(at === site.url(pages[1]) && await play.textContent() === label,
              `${site.name}: Space leaves ${at} with "${await play.textContent()}", not "${label}"`);
  }
  const range = page.locator('#duree input');
  const before = await range.inputValue();
  await range.focus();
  const at = await stay(page, () => page.keyboard.press('ArrowRight'));
  run.check(at === site.url(pages[1]) && await range.inputValue() !== before,
            `${site.name}: ArrowRight on the delay leaves ${at} with ${await range.inputValue()} s`);
}

async function goBack(run, site, page) {
  const pages = run.pages;
  await page.goto(site.url('apercu.html'));
  const forth = [
    [() => page.locator(`.grid a[href="${pages[1]}"]`).click(), pages[1]],
    [() => page.keyboard.press('ArrowRight'), pages[2]],
    [() => page.getByRole('link', { name: 'Toutes les photos' }).click(), overviewAt(pages[2])],
  ];
  for (const [action, target] of forth) await move(page, action, site.url(target));
  for (const target of [pages[2], pages[1], 'apercu.html']) {
    const from = page.url();
    const reached = await move(page, () => page.goBack(), site.url(target));
    run.check(reached === site.url(target), `${site.name}: back from ${from} leads to ${reached}, not ${target}`);
  }
}

export async function walkWithKeys(run, site) {
  const { context, page } = await openPage(run, desktop, `keys on ${site.name}`);
  await stopClock(page);
  await walk(run, site, page);
  await goBack(run, site, page);
  await context.close();
}
