import { serve, launch, openPage, waitForState } from './driver.mjs';
const server = await serve(process.env.SITE);
const browser = await launch();
for (const [name, vp] of [['desktop', { width: 1400, height: 900, deviceScaleFactor: 1 }],
                          ['phone', { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true }],
                          ['phone-land', { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true }]]) {
  const { page } = await openPage(browser, server.url, vp);
  await waitForState(page, 'running');
  await new Promise((r) => setTimeout(r, 3000));
  await page.screenshot({ path: `/tmp/leadshots/${name}.png` });
  await page.close();
}
await browser.close(); await server.close?.(); process.exit(0);
