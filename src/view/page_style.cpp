/*
 * Holds two raw string literals for the page: bare CSS rules, and a script with its own script
 * tags. The header's extern declarations give these const arrays external linkage, so the include
 * must stay. The script runs once where it stands and looks up body, blocks and palette areas at
 * that moment, so it must follow that markup. It marks body with the class zooms and builds the
 * zoom box on the first picture click; the rules for both names apply only from then. A 64 by 64
 * picture in a 1000 by 800 window fits 10.625 times and shows at 10.
 */
#include "view/page_style.hpp"

namespace quorl::view {

// The browser's own rule for hidden elements loses to the display: flex of #zoom, so #zoom[hidden]
// is what lets the script close the box. The zoom-in cursor's selector matches the pictures the
// click handler accepts, so change both together. Pictures are pixelated to stay sharp when
// enlarged; img.smooth wins over that by higher specificity. Folded blocks share a grid row, while
// an open one spans 1 / -1, the whole width. min-width: 0 lets long summary text shrink to an
// ellipsis. The literal ends at the first closing parenthesis followed by a double quote, so no
// rule may contain that pair.
const char kStyle[] = R"(body { font: 14px/1.4 sans-serif; margin: 1.5em; background: #f4f4f2; color: #222; }
h1 { margin-bottom: 0.2em; }
h2 { border-bottom: 1px solid #bbb; margin-top: 1.2em; }
.summary { color: #555; }
ul.messages { padding-left: 1.2em; }
ul.messages li { margin: 0.3em 0; }
.finding .what { color: #a00; }
.note .what { color: #865400; }
.advice { font-style: italic; }
.file { font-family: monospace; font-weight: bold; }
code.command { display: block; margin: 0.2em 0 0.2em 1.5em; white-space: pre; }
details.files ul { padding-left: 1.2em; }
.detail .what { color: #555; }
.row { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 1em; margin: 0.6em 0 1.2em; }
figure { margin: 0; }
figcaption { font-size: 12px; color: #444; max-width: 22em; }
figcaption .file { display: block; }
img { image-rendering: pixelated; display: block; border: 1px solid #999; background: #fff; }
.none { width: 64px; height: 64px; border: 1px dashed #999; display: flex; align-items: center;
  justify-content: center; color: #777; font-size: 12px; }
.blocks { display: grid; grid-template-columns: repeat(auto-fill, minmax(20em, 1fr)); column-gap: 1.2em; }
.beside { display: flex; flex-wrap: wrap; gap: 0 1.5em; align-items: flex-start; }
.beside > div:last-child { flex: 1 1 20em; }
details.texture { border-top: 1px solid #ddd; padding: 0.15em 0; min-width: 0; }
details.texture[open] { grid-column: 1 / -1; }
details.texture > summary { cursor: pointer; display: flex; align-items: center; gap: 0.6em; min-height: 30px; }
details.texture > summary .file { flex: none; }
details.texture > summary .figures, details.texture > summary .why { font-size: 12px; min-width: 0; overflow: hidden;
  text-overflow: ellipsis; white-space: nowrap; }
details.texture > summary .thumb { width: 28px; height: 28px; object-fit: contain; border: none; background: none;
  flex: none; }
details.texture > summary .figures { color: #444; font-variant-numeric: tabular-nums; }
details.texture > summary::marker { color: #888; }
details.texture > summary .why { color: #865400; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, 202px); gap: 0.8em; align-items: start;
  margin: 0.6em 0 1em; }
.grid .cell { min-width: 0; }
.grid .levels { display: flex; flex-wrap: wrap; gap: 0.6em; align-items: flex-start; grid-column: span 2; }
.grid figcaption { max-width: 202px; overflow-wrap: anywhere; font-size: 11px; line-height: 1.3; }
img.smooth { image-rendering: auto; }
.strips { display: grid; grid-template-columns: repeat(auto-fill, minmax(12em, 1fr)); column-gap: 1.2em; }
details.light-levels { border-top: 1px solid #ddd; padding: 0.15em 0; min-width: 0; }
details.light-levels[open] { grid-column: 1 / -1; }
details.light-levels > summary { cursor: pointer; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
section.box { background: #fff; border: 1px solid #9ab; border-left: 6px solid #4a7fa8; padding: 0.2em 1em 0.6em;
  margin: 1em 0; }
section.box h2 { border: none; margin-top: 0.4em; }
.toggles { margin-left: 0.6em; white-space: nowrap; }
.toggles button { margin-right: 0.4em; }
.legend-beside { display: flex; flex-direction: row-reverse; flex-wrap: wrap; gap: 0 1.5em; align-items: flex-start; }
.legend-beside > p { flex: 1 1 30em; margin-top: 0; }
pre { background: #fff; border: 1px solid #ccc; padding: 0.6em; }
table.quality { border-collapse: collapse; margin: 0.6em 0; }
table.quality th, table.quality td { padding: 0.15em 0.8em; border-bottom: 1px solid #ddd; }
table.quality th { text-align: left; font-weight: normal; color: #555; }
table.quality .number { text-align: right; font-variant-numeric: tabular-nums; }
table.textures { table-layout: fixed; width: 100%; max-width: 78em; }
table.textures col.name { width: 16em; }
table.textures col.figure { width: 9em; }
table.textures td:first-child { overflow-wrap: anywhere; }
details.more > summary { cursor: pointer; color: #555; margin: 0.3em 0; }
table.quality td.why { color: #865400; }
table.quality tr.stale td.number { color: #888; font-style: italic; }
.zooms figure img:not([usemap]) { cursor: zoom-in; }
#zoom { position: fixed; inset: 0; background: rgba(20, 20, 20, 0.85); display: flex; flex-direction: column;
  align-items: center; justify-content: center; cursor: zoom-out; z-index: 10; color: #eee; }
#zoom[hidden] { display: none; }
#zoom img { border-color: #666; }
#entry { font-family: monospace; min-height: 1.4em; }
)";

// Clicking a picture shows it enlarged over the page (whole steps for a
// small one, as large as the window holds for a large one; a picture
// shrunk on the page shows its full form); a click or Escape closes it.
// Buttons open or close every texture's block, and a link to a folded
// block opens it. Pointing at a palette entry writes its title under
// the chart. Without scripts the page reads the same, and the titles
// still show on pointing.
const char kScript[] = R"(<script>
(function () {
  document.body.classList.add('zooms');
  var box = null;
  function close() { if (box) box.hidden = true; }
  function show(picture) {
    if (!box) {
      box = document.createElement('div');
      box.id = 'zoom';
      box.appendChild(document.createElement('img'));
      box.appendChild(document.createElement('p'));
      box.addEventListener('click', close);
      document.body.appendChild(box);
    }
    var big = box.firstChild;
    var full = picture.getAttribute('data-full');
    var width = full ? Number(picture.getAttribute('data-width')) : picture.naturalWidth;
    var height = width * picture.height / picture.width;
    var fit = Math.min(0.9 * window.innerWidth / width, 0.85 * window.innerHeight / height);
    var scale = fit >= 1 ? Math.floor(fit) : fit;
    big.src = full || picture.getAttribute('src');
    big.className = scale < 1 ? 'smooth' : '';
    big.alt = picture.alt;
    big.width = Math.max(1, Math.round(width * scale));
    big.height = Math.max(1, Math.round(height * scale));
    box.lastChild.textContent = picture.alt;
    box.hidden = false;
  }
  document.addEventListener('click', function (event) {
    var target = event.target;
    if (target.tagName === 'IMG' && !target.useMap && target.closest('figure') && !target.closest('#zoom')) show(target);
  });
  document.addEventListener('keydown', function (event) { if (event.key === 'Escape') close(); });
  // The textures' blocks: open all, close all, and the one a link leads to.
  var blocks = document.querySelectorAll('details.texture, details.light-levels');
  var folding = document.querySelector('#textures p.folding');
  if (folding) {
    var toggles = document.createElement('span');
    toggles.className = 'toggles';
    [['open all', true], ['close all', false]].forEach(function (pair) {
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = pair[0];
      button.addEventListener('click', function () { blocks.forEach(function (b) { b.open = pair[1]; }); });
      toggles.appendChild(button);
    });
    folding.appendChild(toggles);
  }
  function openTarget() {
    var target = location.hash && document.getElementById(location.hash.slice(1));
    if (target && target.tagName === 'DETAILS') target.open = true;
  }
  window.addEventListener('hashchange', openTarget);
  openTarget();
  var entry = document.getElementById('entry');
  document.querySelectorAll('map[name=entries] area').forEach(function (area) {
    area.addEventListener('mouseover', function () { entry.textContent = area.title; });
  });
})();
</script>
)";

}  // namespace quorl::view
