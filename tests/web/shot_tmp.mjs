import pw from 'playwright-core';
const [,, url, out, w, h, touch, action] = process.argv;
const b = await pw.chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const ctx = await b.newContext({ viewport: { width: +w, height: +h }, hasTouch: touch === '1', isMobile: touch === '1', deviceScaleFactor: 1 });
const p = await ctx.newPage();
p.on('pageerror', e => console.log('pageerror', e.message));
p.on('console', m => console.log('console', m.type(), m.text()));
await p.goto(url);
await p.waitForTimeout(800);
if (action === 'tap') { await p.touchscreen.tap(+w / 2, +h / 3); await p.waitForTimeout(400); }
if (action === 'info') { await p.click('#caption'); await p.waitForTimeout(400); }
if (action === 'grid') { await p.evaluate(() => document.getElementById('overview-open').click()); await p.waitForTimeout(800); }
await p.screenshot({ path: out });
console.log(await p.evaluate(() => [document.body.className, location.hash, document.title, document.getElementById('photo').getAttribute('src')]));
await b.close();
