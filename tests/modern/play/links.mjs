// A link to a photo page, kept from before a photo was inserted in front
// and the show made again, still shows that photo, now one place further.
import { desktop, openPage } from './common.mjs';

export async function openDeepLinks(run, site) {
  const { context, page } = await openPage(run, desktop, `links on ${site.name}`);
  for (const link of run.expected.deepLinks) {
    await page.goto(site.url(link.page));
    const shown = await page.evaluate(() => ({
      image: decodeURIComponent(new URL(document.querySelector('figure img').currentSrc).pathname.split('/').pop()),
      position: document.querySelector('.position').textContent,
    }));
    run.check(shown.image === link.image && shown.position === link.position,
              `${site.name}: ${link.page} shows ${shown.image} at ${shown.position}, not ${link.image} at ${link.position}`);
  }
  await context.close();
}
