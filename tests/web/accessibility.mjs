// Accessibility check of a page with axe-core, in any engine: axe's source is
// run through the driver (the album's Content-Security-Policy allows no script
// but its own files, and a driver's evaluation is not held to it), then axe
// looks at the whole document.
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let source;

function axeSource() {
  source ??= fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  return source;
}

// The rules axe found broken, each as { id, impact, help, nodes } where nodes
// are the selectors of the elements at fault. `page` is a page of engines.mjs
// or a Playwright page; `options` go to axe.run (e.g. { runOnly: [...] }).
export async function checkAccessibility(page, options = {}) {
  const run = async (fn, arg) => (page.run ? page.eval(fn, arg) : page.evaluate(fn, arg));
  const loaded = await run(() => typeof window.axe === 'object');
  if (!loaded) {
    if (page.run) await page.run(axeSource());
    else await page.evaluate(axeSource());
  }
  const result = await run(async (options) => {
    const outcome = await window.axe.run(document, options);
    return {
      passes: outcome.passes.length,
      violations: outcome.violations.map((rule) => ({
        id: rule.id,
        impact: rule.impact,
        help: rule.help,
        nodes: rule.nodes.map((node) => node.target.join(' ')),
      })),
    };
  }, options);
  if (!result.passes) throw new Error('axe checked nothing on the page');
  return result.violations;
}
