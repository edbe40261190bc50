// With JavaScript off, the show is plain pages: the cover leads to the
// overview, every thumbnail to its photo, and every photo page shows its
// photo, its caption for a narration and its position, with links to the
// photos either side (the cover past either end), to the overview and to
// the cover; the controls that need the script are not shown.
import { openPage, desktop, move, overviewAt } from './common.mjs';

async function followFrom(run, page, site, from, link, target) {
  if (page.url() !== site.url(from)) await page.goto(site.url(from));
  const reached = await move(page, () => link(page).click(), site.url(target));
  run.check(reached === site.url(target), `without JavaScript, ${from}'s link leads to ${reached}, not ${target}`);
}

export async function readWithoutScript(run, site) {
  const photos = run.expected.photos;
  const pages = run.pages;
  const { context, page } = await openPage(run, { ...desktop, javaScriptEnabled: false }, 'without JavaScript');
  await followFrom(run, page, site, 'index.html', (p) => p.getByRole('link', { name: 'Visionner le diaporama' }),
                   'apercu.html?lecture');
  await followFrom(run, page, site, 'index.html', (p) => p.getByRole('link', { name: 'Voir toutes les photos' }),
                   'apercu.html');
  for (const [i, photo] of photos.entries()) {
    const name = photo.page;
    await followFrom(run, page, site, 'apercu.html', (p) => p.locator(`.grid a[href="${name}"]`), name);
    const shown = await page.evaluate(() => {
      const image = document.querySelector('figure img');
      const caption = document.querySelector('figcaption');
      return {
        loaded: image.complete && image.naturalWidth > 0,
        image: decodeURIComponent(new URL(image.currentSrc).pathname.split('/').pop()),
        caption: caption && caption.innerText,
        position: document.querySelector('.position').textContent,
        controls: [...document.querySelectorAll('button, input')].filter((e) => e.getClientRects().length > 0).length,
      };
    });
    const position = `${i + 1} / ${photos.length}`;
    run.check(shown.loaded && shown.image === photo.image, `without JavaScript, ${name} shows ${shown.image}`);
    run.check(shown.caption === (photo.caption || null), `without JavaScript, ${name}'s caption is ${shown.caption}`);
    run.check(shown.position === position, `without JavaScript, ${name} is at ${shown.position}, not ${position}`);
    run.check(shown.controls === 0, `without JavaScript, ${name} shows ${shown.controls} controls that need it`);
    const links = [
      ['précédente', pages[i - 1] ?? 'index.html'],
      ['suivante', pages[i + 1] ?? 'index.html'],
      ['Toutes les photos', overviewAt(name)],
      ['Accueil', 'index.html'],
    ];
    for (const [label, target] of links) {
      await followFrom(run, page, site, name, (p) => p.getByRole('link', { name: label, exact: true }), target);
    }
  }
  await context.close();
}
