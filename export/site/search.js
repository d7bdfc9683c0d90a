// The search page of a site written by tintwell-export --site.
//
// The index comes as plain script files (search/files.js, then
// search/names-N.js), each pushing its part into self.tintwellIndex: a
// browser runs a script file from the disk where it refuses to fetch a
// JSON file, so the site searches from file:// with no server. This script
// comes after them and reads what they pushed.
//
// A part is one of
//   {kinds: [KIND, ...], scopes: "SCOPE\nSCOPE...", files: [PATH or [PATH, HREF], ...]}
//     the kinds of names, a name's kind being a letter (A is kinds[0], ...,
//     Z kinds[25], a kinds[26], ...); the scopes names are declared in
//     ("TStringList."), numbered from 0; every source's site path, with
//     HREF, the page's address from the top, only for a path that is not
//     UTF-8, whose address the text cannot give.
//   {names: "NAME\nNAME...", places: "PLACES\nPLACES..."}
//     distinct declared names (the last part of a qualified name: "Sort"
//     of TStringList.Sort) in the index's order, each as a digit in base 36
//     that says how many characters it shares with the name before it in
//     this part, and then the rest; per name its places separated by
//     blanks: the kind's letter, the file's number in base 36, "," the line
//     in base 36; then "," and the scope's number in base 36 (empty for
//     none), unless there is none and the anchor on the page is the name
//     itself; then "," and the anchor, unless it is the scope and the name:
//     what it adds to them ("-2") or the whole anchor, empty for none (the
//     link goes to the line).
//
// A query matches a name or a file's own name (the whole path, when the
// query holds a "/") in any letter case, in one of these classes, best
// first: the same text, the same text in another case, a prefix, a
// substring that begins a word ("list" in TStringList), the initials of
// words ("tsl" for TStringList), any other substring, the letters in order
// (a subsequence). Within a class shorter texts come first, files before
// names, then the index's order (by name, then kind, file and line).
'use strict';
(function () {
  var Exact = 0, SameText = 1, Prefix = 2, WordStart = 3, Initials = 4, Substring = 5, Subsequence = 6;
  var Classes = 7;
  // Lengths above this share one bucket; they are rare and long anyway.
  var LongestBucket = 63;

  function isLower(c) { return c >= 'a' && c <= 'z'; }
  function isUpper(c) { return c >= 'A' && c <= 'Z'; }
  function isDigit(c) { return c >= '0' && c <= '9'; }
  function isAlnum(c) { return isLower(c) || isUpper(c) || isDigit(c) || c > '\x7f'; }

  // Whether a word of Text begins at At: its start, a letter or digit after
  // a character that is neither, a capital after a small letter or a digit,
  // and the last capital of a run that a small letter follows (S of
  // TStringList, P of HTMLParser).
  function isWordStart(text, at) {
    if (at === 0) return true;
    var c = text[at], before = text[at - 1];
    if (!isAlnum(c)) return false;
    if (!isAlnum(before)) return true;
    if (isUpper(c)) return !isUpper(before) || (at + 1 < text.length && isLower(text[at + 1]));
    return isDigit(c) && !isDigit(before);
  }

  // Whether Query (lower case) can be read from the first letters of
  // Text's words, in order, each word giving at most one.
  function matchesInitials(query, text, lower) {
    var at = 0;
    for (var i = 0; i < query.length; ++i) {
      for (;;) {
        at = lower.indexOf(query[i], at);
        if (at < 0) return false;
        if (isWordStart(text, at)) break;
        ++at;
      }
      ++at;
    }
    return true;
  }

  // The class of Text (Lower: Text in lower case) for the query (Lower
  // Query: in lower case), or -1 when it does not match.
  function matchClass(query, lowerQuery, text, lower) {
    if (lower.length < lowerQuery.length) return -1;
    var at = lower.indexOf(lowerQuery);
    if (at === 0) {
      if (lower.length !== lowerQuery.length) return Prefix;
      return text === query ? Exact : SameText;
    }
    if (at > 0) {
      for (var from = at; from >= 0; from = lower.indexOf(lowerQuery, from + 1))
        if (isWordStart(text, from)) return WordStart;
      if (lowerQuery.length > 1 && matchesInitials(lowerQuery, text, lower)) return Initials;
      return Substring;
    }
    at = 0;
    for (var i = 0; i < lowerQuery.length; ++i) {
      at = lower.indexOf(lowerQuery[i], at);
      if (at < 0) return -1;
      ++at;
    }
    return lowerQuery.length > 1 && matchesInitials(lowerQuery, text, lower) ? Initials : Subsequence;
  }

  // The index, read from self.tintwellIndex once.
  function Index(parts) {
    this.paths = [];      // display path per file
    this.hrefs = [];      // the page's address per file
    this.fileKeys = [];   // own name per file, lower case
    this.fileNames = [];  // own name per file
    this.pathKeys = [];   // whole path per file, lower case
    this.kinds = [];
    this.scopes = [];
    this.names = [];
    this.nameKeys = [];
    this.places = [];
    for (var p = 0; p < parts.length; ++p) {
      var part = parts[p];
      if (part.files) {
        this.kinds = part.kinds;
        this.scopes = part.scopes.split('\n');
        for (var f = 0; f < part.files.length; ++f) {
          var entry = part.files[f];
          var path = typeof entry === 'string' ? entry : entry[0];
          var own = path.slice(path.lastIndexOf('/') + 1);
          this.paths.push(path);
          this.hrefs.push(typeof entry === 'string' ? encodePath(entry) + '.html' : entry[1]);
          this.fileNames.push(own);
          this.fileKeys.push(own.toLowerCase());
          this.pathKeys.push(path.toLowerCase());
        }
      } else if (part.names) {
        var coded = part.names.split('\n'), names = new Array(coded.length), before = '';
        for (var n = 0; n < coded.length; ++n)
          before = names[n] = before.slice(0, parseInt(coded[n][0], 36)) + coded[n].slice(1);
        push(this.names, names);
        push(this.nameKeys, names.join('\n').toLowerCase().split('\n'));
        push(this.places, part.places.split('\n'));
      }
    }
  }

  function push(to, items) {
    for (var i = 0; i < items.length; ++i) to.push(items[i]);
  }

  // A site path as the address of its file: each part percent-encoded.
  function encodePath(path) {
    return path.split('/').map(encodeURIComponent).join('/');
  }

  // The matches of Query: {count, items}, items ranked best first, at most
  // Limit of them, each {file: N} or {name: N}.
  Index.prototype.match = function (query, limit) {
    var lowerQuery = query.toLowerCase();
    var buckets = [];
    var count = 0;
    var bucketOf = function (cls, length) { return cls * (LongestBucket + 1) + Math.min(length, LongestBucket); };
    var add = function (cls, length, item) {
      var key = bucketOf(cls, length);
      (buckets[key] || (buckets[key] = [])).push(item);
      ++count;
    };
    var wholePath = lowerQuery.indexOf('/') >= 0;
    var texts = wholePath ? this.paths : this.fileNames, keys = wholePath ? this.pathKeys : this.fileKeys;
    var cls, i;
    for (i = 0; i < keys.length; ++i)
      if ((cls = matchClass(query, lowerQuery, texts[i], keys[i])) >= 0) add(cls, keys[i].length, -1 - i);
    if (!wholePath)
      for (i = 0; i < this.nameKeys.length; ++i)
        if ((cls = matchClass(query, lowerQuery, this.names[i], this.nameKeys[i])) >= 0) add(cls, this.nameKeys[i].length, i);
    var items = [];
    for (var key = 0; key < Classes * (LongestBucket + 1) && items.length < limit; ++key) {
      var bucket = buckets[key];
      if (!bucket) continue;
      // Files were added first, so they lead their bucket.
      for (var b = 0; b < bucket.length && items.length < limit; ++b)
        items.push(bucket[b] < 0 ? {file: -1 - bucket[b]} : {name: bucket[b]});
    }
    return {count: count, items: items};
  };

  // The places of name N: [{kind, file, line, scope, anchor}], anchor ''
  // for none.
  Index.prototype.placesOf = function (n) {
    var name = this.names[n];
    var result = [];
    var list = this.places[n].split(' ');
    for (var i = 0; i < list.length; ++i) {
      var fields = list[i].slice(1).split(',');
      var scope = fields.length > 2 && fields[2] !== '' ? this.scopes[parseInt(fields[2], 36)] : '';
      var anchor = scope + name;
      if (fields.length > 3) anchor = fields[3] === '' ? '' : fields[3][0] === '-' ? anchor + fields[3] : fields[3];
      result.push({kind: this.kinds[kindNumber(list[i].charCodeAt(0))], file: parseInt(fields[0], 36),
                   line: parseInt(fields[1], 36), scope: scope, anchor: anchor});
    }
    return result;
  };

  function kindNumber(code) { return code >= 97 ? code - 97 + 26 : code - 65; }

  // The rows a result list shows, at most Limit: a file, or one place of a
  // name. {text, scope, kind, path, line, href}.
  Index.prototype.rows = function (query, limit) {
    var found = this.match(query, limit);
    var rows = [];
    for (var i = 0; i < found.items.length && rows.length < limit; ++i) {
      var item = found.items[i];
      if (item.file !== undefined) {
        var f = item.file;
        rows.push({text: this.fileNames[f], scope: '', kind: 'file', path: this.paths[f], line: 0, href: this.hrefs[f]});
        continue;
      }
      var places = this.placesOf(item.name);
      for (var p = 0; p < places.length && rows.length < limit; ++p) {
        var place = places[p];
        rows.push({text: this.names[item.name], scope: place.scope, kind: place.kind, path: this.paths[place.file],
                   line: place.line, href: this.hrefs[place.file] + '#' + (place.anchor || 'L' + place.line)});
      }
    }
    return {count: found.count, rows: rows};
  };

  // The page itself: the box, the status line and the list.
  var PageRows = 100;

  function showResults(index, query, limit, list, status, more) {
    while (list.firstChild) list.removeChild(list.firstChild);
    more.hidden = true;
    if (query === '') {
      status.textContent = 'Type a name of a file, a type, a routine or a constant.';
      return;
    }
    var found = index.rows(query, limit);
    for (var i = 0; i < found.rows.length; ++i) {
      var row = found.rows[i];
      var item = document.createElement('li');
      var link = document.createElement('a');
      link.href = row.href;
      if (row.scope) {
        var scope = document.createElement('span');
        scope.className = 'scope';
        scope.textContent = row.scope;
        link.appendChild(scope);
      }
      link.appendChild(document.createTextNode(row.text));
      item.appendChild(link);
      var kind = document.createElement('span');
      kind.className = 'kind';
      kind.textContent = row.kind;
      item.appendChild(document.createTextNode(' '));
      item.appendChild(kind);
      var where = document.createElement('span');
      where.className = 'where';
      where.textContent = row.line > 0 ? row.path + ':' + row.line : row.path;
      item.appendChild(document.createTextNode(' '));
      item.appendChild(where);
      list.appendChild(item);
    }
    status.textContent = found.count === 0 ? 'Nothing matches.'
                       : found.count === 1 ? '1 match.'
                       : found.count + ' names and files match.';
    more.hidden = found.rows.length < limit;
  }

  function startPage() {
    var box = document.getElementById('search-query');
    var list = document.getElementById('search-results');
    var status = document.getElementById('search-status');
    var more = document.getElementById('search-more');
    if (!box || !list || !status || !more) return;
    var index = new Index(self.tintwellIndex || []);
    var limit = PageRows;
    var shown = null;
    var update = function () {
      var query = box.value.trim();
      if (query !== shown) limit = PageRows;
      shown = query;
      showResults(index, query, limit, list, status, more);
    };
    box.addEventListener('input', update);
    more.addEventListener('click', function () {
      limit += PageRows;
      showResults(index, shown, limit, list, status, more);
    });
    // Enter opens the best match; the results are there already.
    box.form.addEventListener('submit', function (event) {
      event.preventDefault();
      var first = list.querySelector('a');
      if (first) location.href = first.href;
    });
    var asked = new URLSearchParams(location.search).get('q');
    if (asked !== null) box.value = asked;
    update();
    box.focus();
  }

  self.tintwellSearch = {
    matchClass: function (query, text) { return matchClass(query, query.toLowerCase(), text, text.toLowerCase()); },
    isWordStart: isWordStart,
    Index: Index,
  };
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', startPage);
    else startPage();
  }
})();
