// The example's pages in the modern layout, loaded in a headless Chromium
// at a phone's and a desktop's size: no page scrolls sideways, text on the
// phone is at least 14 CSS px, the FILE_ID.DIZ box keeps its columns, text
// stands out from the page in the light and the dark scheme, and the index
// lists each area once with its count.
//
// FBPAGE_PAGES names the directory of the pages; CHROMIUM the browser, else
// /usr/bin/chromium or chromium on PATH.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const pagesDir = process.env.FBPAGE_PAGES;
assert.ok(pagesDir && existsSync(pagesDir), 'FBPAGE_PAGES must name the directory of the pages');

const viewports = [
  // A phone lays a page out at its own width only when the page asks for it.
  { name: 'phone', width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
  { name: 'desktop', width: 1280, height: 800 },
];
// The example's areas, as its configuration names them.
const areas = [
  { title: 'Uploads from callers', page: 'uploads.htm' },
  { title: 'New area, no files yet', page: 'empty.htm' },
  { title: 'Uploads since the upgrade', page: 'current.htm' },
  { title: 'News (file base not set up)', page: null },
];
const pages = ['index.htm', ...areas.filter((a) => a.page).map((a) => a.page)];
if (existsSync(path.join(pagesDir, 'new.htm'))) pages.push('new.htm');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

let browser;
let profile;

before(async () => {
  profile = mkdtempSync(path.join(tmpdir(), 'fbpage-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir: profile, args });
});

after(async () => {
  if (browser) await browser.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function open(page, viewport) {
  const tab = await browser.newPage();
  const { name, ...size } = viewport;
  await tab.setViewport(size);
  await tab.goto(pathToFileURL(path.join(pagesDir, page)).href, { waitUntil: 'load' });
  return tab;
}

for (const viewport of viewports) {
  describe(`at ${viewport.width}x${viewport.height}`, () => {
    for (const page of pages) {
      test(`${page} does not scroll sideways`, async () => {
        const tab = await open(page, viewport);
        const { scrollWidth, clientWidth } = await tab.evaluate(() => ({
          scrollWidth: document.documentElement.scrollWidth,
          clientWidth: document.documentElement.clientWidth,
        }));
        await tab.close();
        assert.equal(clientWidth, viewport.width, `${page} is laid out at the screen's width, not zoomed out`);
        assert.ok(scrollWidth <= clientWidth, `${page} is ${scrollWidth} px wide in ${clientWidth} px`);
      });
    }

    test('the DIZ box keeps its columns', async () => {
      const tab = await open('uploads.htm', viewport);
      const edges = await tab.evaluate(() => {
        const block = [...document.querySelectorAll('pre')].find((pre) => pre.textContent.includes('\u2554'));
        if (!block) return null;
        const text = block.firstChild;
        const lines = [];
        let start = 0;
        for (const line of text.data.split('\n')) {
          const range = document.createRange();
          range.setStart(text, start);
          range.setEnd(text, start + 1);
          const left = range.getBoundingClientRect().left;
          range.setStart(text, start + line.length - 1);
          range.setEnd(text, start + line.length);
          const box = range.getBoundingClientRect();
          lines.push({ line, left, right: box.right, top: box.top });
          start += line.length + 1;
        }
        return lines.filter((l) => l.line.length > 0);
      });
      await tab.close();
      assert.ok(edges && edges.length === 6, 'the box of six lines is on the page');
      for (const edge of edges) {
        assert.ok(Math.abs(edge.right - edges[0].right) < 0.5, `"${edge.line}" ends at ${edge.right}, not ${edges[0].right}`);
        assert.ok(Math.abs(edge.left - edges[0].left) < 0.5, `"${edge.line}" starts at ${edge.left}`);
      }
      const tops = edges.map((e) => e.top);
      assert.equal(new Set(tops).size, tops.length, 'no line of the box wraps onto another');
    });
  });
}

describe('on the phone', () => {
  for (const page of pages) {
    test(`${page} has no text under 14 px outside a description block`, async () => {
      const tab = await open(page, viewports[0]);
      const small = await tab.evaluate(() => {
        const found = [];
        for (const element of document.body.querySelectorAll('*')) {
          if (element.closest('pre')) continue;
          const hasText = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.data.trim() !== '');
          const size = parseFloat(getComputedStyle(element).fontSize);
          if (hasText && size < 14) found.push(`${element.tagName} ${size}px: ${element.textContent.slice(0, 40)}`);
        }
        return { found, body: parseFloat(getComputedStyle(document.body).fontSize) };
      });
      await tab.close();
      assert.ok(small.body >= 14, `body text is ${small.body} px`);
      assert.deepEqual(small.found, []);
    });
  }
});

// The WCAG contrast ratio of two "rgb(r, g, b)" colours.
function contrast(a, b) {
  const luminance = (color) => {
    const [r, g, bl] = color.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((c) => {
      const v = c / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

describe('light and dark', () => {
  for (const scheme of ['light', 'dark']) {
    test(`uploads.htm reads in the ${scheme} scheme`, async () => {
      const tab = await browser.newPage();
      await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await tab.goto(pathToFileURL(path.join(pagesDir, 'uploads.htm')).href, { waitUntil: 'load' });
      const colors = await tab.evaluate(() => {
        const color = (selector, property) => getComputedStyle(document.querySelector(selector))[property];
        return {
          page: color('body', 'backgroundColor'),
          text: color('body', 'color'),
          muted: color('.size', 'color'),
          link: color('li > a', 'color'),
        };
      });
      await tab.close();
      const isDark = contrast(colors.page, 'rgb(0, 0, 0)') < contrast(colors.page, 'rgb(255, 255, 255)');
      assert.equal(isDark, scheme === 'dark', `the page is ${colors.page}`);
      assert.ok(contrast(colors.text, colors.page) >= 7, `text ${colors.text} on ${colors.page}`);
      assert.ok(contrast(colors.muted, colors.page) >= 4.5, `small print ${colors.muted} on ${colors.page}`);
      assert.ok(contrast(colors.link, colors.page) >= 4.5, `links ${colors.link} on ${colors.page}`);
    });
  }
});

describe('the index page', () => {
  test('lists each area once with its count, a missing one without a link', async () => {
    const tab = await open('index.htm', viewports[1]);
    const items = await tab.evaluate(() =>
      [...document.querySelectorAll('li')].map((li) => ({
        text: li.textContent,
        href: li.querySelector('a') ? li.querySelector('a').getAttribute('href') : null,
      })));
    await tab.close();
    assert.equal(items.length, areas.length);
    for (const area of areas) {
      const listed = items.filter((item) => item.text.includes(area.title));
      assert.equal(listed.length, 1, `${area.title} is listed once`);
      if (area.page === null) {
        assert.equal(listed[0].href, null);
        assert.match(listed[0].text, /not available/);
        continue;
      }
      assert.equal(listed[0].href, area.page);
      const page = await open(area.page, viewports[1]);
      const files = await page.evaluate(() => document.querySelectorAll('ul.files > li').length);
      const totals = await page.evaluate(() => [...document.querySelectorAll('.totals')].map((p) => p.textContent));
      await page.close();
      const count = `${files} ${files === 1 ? 'file' : 'files'},`;
      assert.ok(listed[0].text.includes(count), `"${listed[0].text}" gives ${count}`);
      assert.equal(totals.length, 2, `${area.page} shows its totals near the top and at the end`);
      assert.equal(totals[0], totals[1]);
      assert.ok(totals[0].startsWith(count), `"${totals[0]}" gives ${count}`);
    }
  });
});
