// Marked lines of a source page. A click on a line's number marks the line
// and puts it in the address (page.html#L12); a click with Shift marks the
// lines from the one marked before to this one (#L12-L20). An address with
// a line or a range marks it when the page opens, and so do the back and
// forward buttons; an address of a name's declaration (#TFoo.Bar, from the
// outline or a name's link) marks the line the declaration is on.
//
// The page works without this script: the style sheet marks the line an
// address names (:target), and each number is shown by the style sheet. The
// numbers' anchors carry no address in the page, to keep pages small; this
// script gives one to a number when the pointer comes to it, so that it is
// a link like any other (open in a new tab, copy its address).
(function () {
  'use strict';
  var block = document.querySelector('pre.default');
  if (!block) return;
  // From here on the script marks lines, not the style sheet.
  document.documentElement.classList.add('js');

  var marked = [];
  var from = 0; // the line a click with Shift extends from

  function line(n) { return document.getElementById('L' + n); }

  // A line's anchor, or null for any other element.
  function numberOf(element) {
    if (!element || element.parentNode !== block || element.tagName !== 'A' || element.firstChild) return null;
    return /^L\d+$/.test(element.id) ? element : null;
  }

  // The line an element of the block is on: the anchor that opens it.
  function lineOf(element) {
    while (element && element.parentNode !== block) element = element.parentNode;
    for (; element; element = element.previousSibling)
      if (numberOf(element)) return parseInt(element.id.slice(1), 10);
    return 0;
  }

  // The lines an address names, first to last, or null. A range that ends
  // past the last line ends at it; one given last line first is turned.
  function rangeOf(hash) {
    var match = /^#L(\d+)(?:-L(\d+))?$/.exec(hash);
    if (!match) {
      var name = null;
      try { name = decodeURIComponent(hash.slice(1)); } catch (malformed) { return null; }
      var n = name ? lineOf(document.getElementById(name)) : 0;
      return n ? [n, n] : null;
    }
    var first = parseInt(match[1], 10);
    var last = match[2] === undefined ? first : parseInt(match[2], 10);
    if (last < first) { var swap = first; first = last; last = swap; }
    if (!line(first)) return null;
    if (!line(last)) {
      var anchors = block.querySelectorAll(':scope > a[id^="L"]:empty');
      last = Math.max(first, anchors.length);
    }
    return [first, last];
  }

  function addressOf(range) {
    return range[0] === range[1] ? '#L' + range[0] : '#L' + range[0] + '-L' + range[1];
  }

  function mark(range) {
    for (var i = 0; i < marked.length; ++i) marked[i].classList.remove('m');
    marked = [];
    if (!range) return;
    for (var n = range[0]; n <= range[1]; ++n) {
      var anchor = line(n);
      if (!anchor) break;
      anchor.classList.add('m');
      marked.push(anchor);
    }
  }

  // Marks what the address names; Scroll brings a range's first line into
  // sight, which the browser does for a single line's anchor itself.
  function follow(scroll) {
    var range = rangeOf(location.hash);
    mark(range);
    if (!range) return;
    from = range[0];
    if (scroll && range[0] !== range[1]) line(range[0]).scrollIntoView();
  }

  // A new entry of the history without the browser scrolling to the line
  // the reader just clicked; where that is refused, the address's hash,
  // keeping the place.
  function setAddress(hash) {
    try {
      history.pushState(null, '', hash);
    } catch (refused) {
      var x = window.scrollX, y = window.scrollY;
      location.hash = hash;
      window.scrollTo(x, y);
    }
  }

  block.addEventListener('mouseover', function (event) {
    var anchor = numberOf(event.target);
    if (anchor && !anchor.hasAttribute('href')) anchor.setAttribute('href', '#' + anchor.id);
  });
  // Shift would select the text between the clicks.
  block.addEventListener('mousedown', function (event) {
    if (event.shiftKey && numberOf(event.target)) event.preventDefault();
  });
  block.addEventListener('click', function (event) {
    var anchor = numberOf(event.target);
    // With Ctrl, Alt or Meta the browser opens the link as asked.
    if (!anchor || event.button !== 0 || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    var n = parseInt(anchor.id.slice(1), 10);
    var range = [n, n];
    if (event.shiftKey && from) range = [Math.min(from, n), Math.max(from, n)];
    else from = n;
    mark(range);
    setAddress(addressOf(range));
  });
  window.addEventListener('hashchange', function () { follow(true); });
  window.addEventListener('popstate', function () { follow(true); });
  follow(true);
})();
