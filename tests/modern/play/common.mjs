// What the checks of the modern presentation in the browser share: the
// screens they emulate, where the show is read from, and how a check waits
// for the page to move, or not to.
import { pathToFileURL } from 'node:url';

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const phoneSideways = { ...phone, viewport: { width: 844, height: 390 } };
export const desktop = { viewport: { width: 1366, height: 768 } };

// The show from the disk, as the photographer opens it.
export function fileSite(folder) {
  const base = pathToFileURL(folder + '/').href;
  return { name: 'file://', url: (name) => new URL(name, base).href };
}

// The show from a web server, as its visitors open it.
export function httpSite(origin) {
  return { name: origin, url: (name) => new URL(name, origin + '/').href };
}

// A page in a context of its own, every script error of it a failure.
export async function openPage(run, options, what) {
  const context = await run.browser.newContext(options);
  context.setDefaultTimeout(5000);
  const page = await context.newPage();
  page.on('pageerror', (error) => run.check(false, `${what} ${page.url()}: script error ${error.message}`));
  return { context, page };
}

// Does `action` and waits for the page to reach `target`; tells where it is.
export async function move(page, action, target) {
  await Promise.all([page.waitForURL(target, { timeout: 5000 }).catch(() => {}), action()]);
  return page.url();
}

// Does `action` and gives the page a moment to leave, which it should not;
// tells where it is.
export async function stay(page, action) {
  const from = page.url();
  await Promise.all([page.waitForURL((u) => u.href !== from, { timeout: 400 }).catch(() => {}), action()]);
  return page.url();
}

// The overview's address for a photo page: its thumbnail as the target.
export const overviewAt = (pageName) => `apercu.html#${pageName.replace(/\.html$/, '')}`;

// The page's clock stopped, on this page and every page it goes to: the
// show moves only when a check runs the clock.
export async function stopClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
}
