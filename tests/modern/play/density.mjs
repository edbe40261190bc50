// Each photo at the screen's density: a desktop of device scale 2 shows the
// image of images_h1620, one of scale 1 that of images_h810, and a photo
// without a 2x image its 1x one everywhere. The page then fetches the next
// photo ahead at that same density, and not at the other.
import { desktop, openPage } from './common.mjs';

const folderOf = (href) => decodeURIComponent(new URL(href).pathname).split('/').slice(-2).join('/');

export async function pickDensity(run, site) {
  const photos = run.expected.photos;
  for (const scale of [1, 2]) {
    const { context, page } = await openPage(run, { ...desktop, deviceScaleFactor: scale }, `scale ${scale}`);
    const shownAt = (photo) => `${scale === 2 && photo.double ? 'images_h1620' : 'images_h810'}/${photo.image}`;
    for (const [i, photo] of photos.entries()) {
      const fetched = [];
      const listen = (request) => fetched.push(folderOf(request.url()));
      page.on('request', listen);
      const next = photos[i + 1];
      const ahead = next && page.waitForRequest((r) => folderOf(r.url()).endsWith('/' + next.image), { timeout: 5000 })
        .catch(() => null);
      await page.goto(site.url(photo.page));
      const shown = folderOf(await page.locator('figure img').evaluate((image) => image.currentSrc));
      run.check(shown === shownAt(photo), `scale ${scale}: ${photo.page} shows ${shown}, not ${shownAt(photo)}`);
      if (next) {
        await ahead;
        const nextImages = fetched.filter((f) => f.endsWith('/' + next.image));
        run.check(nextImages.length === 1 && nextImages[0] === shownAt(next),
                  `scale ${scale}: ${photo.page} fetches ahead ${nextImages.join(', ') || 'nothing'}, not ${shownAt(next)}`);
      }
      page.off('request', listen);
    }
    await context.close();
  }
}
