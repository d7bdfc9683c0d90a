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
//     of TStringList.Sort) in the index's order; per name its places
//     separated by blanks: the kind's letter, the file's number in base
//     36, "," the line in base 36; then "," and the scope's number in base
//     36 (empty for none), unless there is none and the anchor on the page
//     is the name itself; then "," and the anchor, unless it is the scope
//     and the name: what it adds to them ("-2") or the whole anchor, empty
//     for none (the link goes to the line).
//
// A query matches a name or a file's own name (the whole path, when the
// query holds a "/") in any letter case, in one of these classes, best
// first: the same text, the same text in another case, a prefix, a
// substring that begins a word ("list" in TStringList), the initials of
// words ("tsl" for TStringList), any other substring, the letters in order
// (a subsequence). A query of one character matches as a prefix alone:
// nearly every name holds any one letter. Within a class shorter texts
// come first, files before names, then the index's order (by name, then
// kind, file and line). A query with a dot (TStringList.Sort) is a
// qualified name: see Index.prototype.rows.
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

  // Whether a word begins at At of a text that begins at Start: its start,
  // a letter or digit after a character that is neither, a capital after a
  // small letter or a digit, and the last capital of a run that a small
  // letter follows (S of TStringList, P of HTMLParser).
  function isWordStart(text, at, start) {
    if (at === start) return true;
    var c = text[at], before = text[at - 1];
    if (!isAlnum(c)) return false;
    if (!isAlnum(before)) return true;
    if (isUpper(c)) return !isUpper(before) || isLower(text[at + 1] || '');
    return isDigit(c) && !isDigit(before);
  }

  // Whether Query (lower case) can be read from the first letters of the
  // words of the text from Start to End, in order, each word giving at
  // most one.
  function matchesInitials(query, text, lower, start, end) {
    var next = 0;
    for (var at = start; at < end && next < query.length; ++at)
      if (lower[at] === query[next] && isWordStart(text, at, start)) ++next;
    return next === query.length;
  }

  // Text in lower case with every character where it was, so that places in
  // the one are places in the other: as the browser lowers it, unless that
  // changes its length (a few letters lower to two), then ASCII alone.
  function lowered(text) {
    var lower = text.toLowerCase();
    return lower.length === text.length ? lower : text.replace(/[A-Z]+/g, function (run) { return run.toLowerCase(); });
  }

  // Texts one a line, searched as one text: no string of their own for each
  // (a large index has half a million names), a query's places found by the
  // browser's own search through the whole.
  function TextList(text) {
    this.text = text;
    this.lower = lowered(text);
    this.starts = [0];
    for (var at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) this.starts.push(at + 1);
    this.count = this.starts.length;
  }

  TextList.prototype.end = function (line) {
    return line + 1 < this.count ? this.starts[line + 1] - 1 : this.text.length;
  };

  TextList.prototype.line = function (line) {
    return this.text.slice(this.starts[line], this.end(line));
  };

  // Calls Found(line, class, length) for each line that matches Query (Lower
  // Query: in lower case), in order. Each search through the whole text
  // goes on from where it last stopped, so the time is that of a few passes
  // over the text whatever the lines.
  TextList.prototype.each = function (query, lowerQuery, found) {
    var text = this.text, lower = this.lower, starts = this.starts, length = lowerQuery.length;
    var hit = -1;     // the first place of the query at or after the line's start; Infinity for none
    var next = [];    // the same for each of its characters
    for (var i = 0; i < length; ++i) next.push(-1);
    for (var line = 0; line < this.count; ++line) {
      var start = starts[line], end = this.end(line);
      if (end - start < length) continue;
      if (hit < start) {
        hit = lower.indexOf(lowerQuery, start);
        if (hit < 0) hit = Infinity;
      }
      var cls = -1;
      if (length === 1 && hit !== start) continue;
      if (hit + length <= end) {
        if (hit === start) {
          cls = end - start > length ? Prefix : text.substr(start, length) === query ? Exact : SameText;
        } else {
          cls = Substring;
          for (var at = hit; at >= 0 && at + length <= end; at = lower.indexOf(lowerQuery, at + 1))
            if (isWordStart(text, at, start)) {
              cls = WordStart;
              break;
            }
          if (cls === Substring && length > 1 && matchesInitials(lowerQuery, text, lower, start, end)) cls = Initials;
        }
      } else {
        var from = start;
        for (i = 0; i < length; ++i) {
          if (next[i] < from) {
            next[i] = lower.indexOf(lowerQuery[i], from);
            if (next[i] < 0) next[i] = Infinity;
          }
          if (next[i] >= end) break;
          from = next[i] + 1;
        }
        if (i === length) {
          cls = length > 1 && matchesInitials(lowerQuery, text, lower, start, end) ? Initials : Subsequence;
        }
      }
      if (cls >= 0) found(line, cls, end - start);
    }
  };

  // The class of Text for Query, or -1 when it does not match.
  function matchClass(query, text) {
    var cls = -1;
    new TextList(text.replace(/\n/g, ' ')).each(query, lowered(query), function (line, lineClass) { cls = lineClass; });
    return cls;
  }

  // The texts as one TextList; a line break in one (a file name may hold
  // one) stands as a blank.
  function listOf(texts) {
    return texts.length === 0 ? null : new TextList(texts.map(function (t) { return t.replace(/\n/g, ' '); }).join('\n'));
  }

  // The index, read from self.tintwellIndex once.
  function Index(parts) {
    this.paths = [];      // display path per file
    this.hrefs = [];      // the page's address per file
    this.fileNames = [];  // own name per file
    this.kinds = [];
    this.scopes = [];
    // Per part of names: its first name's number, its names, its places
    // (one text until a row needs them).
    this.shards = [];
    this.nameCount = 0;
    for (var p = 0; p < parts.length; ++p) {
      var part = parts[p];
      if (part.files) {
        this.kinds = part.kinds;
        this.scopes = part.scopes.split('\n');
        for (var f = 0; f < part.files.length; ++f) {
          var entry = part.files[f];
          var path = typeof entry === 'string' ? entry : entry[0];
          this.paths.push(path);
          this.hrefs.push(typeof entry === 'string' ? encodePath(entry) + '.html' : entry[1]);
          this.fileNames.push(path.slice(path.lastIndexOf('/') + 1));
        }
      } else if (part.names) {
        var names = new TextList(part.names);
        this.shards.push({first: this.nameCount, names: names, places: part.places, starts: null});
        this.nameCount += names.count;
      }
    }
    this.fileList = listOf(this.fileNames);
    this.pathList = listOf(this.paths);
  }

  // A site path as the address of its file: each part percent-encoded.
  function encodePath(path) {
    return path.split('/').map(encodeURIComponent).join('/');
  }

  Index.prototype.shardOf = function (n) {
    var shard = this.shards[0];
    for (var s = 1; s < this.shards.length && this.shards[s].first <= n; ++s) shard = this.shards[s];
    return shard;
  };

  // Name number N.
  Index.prototype.name = function (n) {
    var shard = this.shardOf(n);
    return shard.names.line(n - shard.first);
  };

  // The matches of Query: {count, items}, items ranked best first, at most
  // Limit of them, each {file: N} or {name: N}.
  Index.prototype.match = function (query, limit, fileQuery) {
    query = query.replace(/\n/g, ' ');  // as the lists hold line breaks
    fileQuery = fileQuery === undefined ? query : fileQuery.replace(/\n/g, ' ');
    var lowerQuery = lowered(query), lowerFileQuery = lowered(fileQuery);
    var buckets = [];
    var count = 0;
    var add = function (cls, length, item) {
      var key = cls * (LongestBucket + 1) + Math.min(length, LongestBucket);
      (buckets[key] || (buckets[key] = [])).push(item);
      ++count;
    };
    var wholePath = lowerFileQuery.indexOf('/') >= 0;
    var files = wholePath ? this.pathList : this.fileList;
    if (files) files.each(fileQuery, lowerFileQuery, function (line, cls, length) { add(cls, length, -1 - line); });
    if (!wholePath)
      this.shards.forEach(function (shard) {
        shard.names.each(query, lowerQuery, function (line, cls, length) { add(cls, length, shard.first + line); });
      });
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

  // The places of name N: [{kind, file, line, scope, scopeNumber, anchor}],
  // scopeNumber -1 for none, anchor '' for none.
  Index.prototype.placesOf = function (n) {
    var name = this.name(n);
    var result = [];
    var list = this.placesText(n).split(' ');
    for (var i = 0; i < list.length; ++i) {
      var fields = list[i].slice(1).split(',');
      var scopeNumber = fields.length > 2 && fields[2] !== '' ? parseInt(fields[2], 36) : -1;
      var scope = scopeNumber >= 0 ? this.scopes[scopeNumber] : '';
      var anchor = scope + name;
      if (fields.length > 3) anchor = fields[3] === '' ? '' : fields[3][0] === '-' ? anchor + fields[3] : fields[3];
      result.push({kind: this.kinds[kindNumber(list[i].charCodeAt(0))], file: parseInt(fields[0], 36),
                   line: parseInt(fields[1], 36), scope: scope, scopeNumber: scopeNumber, anchor: anchor});
    }
    return result;
  };

  // The places of name N as the index writes them.
  Index.prototype.placesText = function (n) {
    var shard = this.shardOf(n);
    if (!shard.starts) {
      shard.starts = [0];
      for (var at = shard.places.indexOf('\n'); at >= 0; at = shard.places.indexOf('\n', at + 1)) shard.starts.push(at + 1);
    }
    var line = n - shard.first;
    var end = line + 1 < shard.starts.length ? shard.starts[line + 1] - 1 : shard.places.length;
    return shard.places.slice(shard.starts[line], end);
  };

  function kindNumber(code) { return code >= 97 ? code - 97 + 26 : code - 65; }

  // Whether the scope numbered N ("TStringList.") holds the letters of
  // Lower Query in order.
  Index.prototype.scopeHolds = function (n, lowerQuery) {
    this.scopeKeys = this.scopeKeys || [];
    var key = this.scopeKeys[n] || (this.scopeKeys[n] = lowered(this.scopes[n]));
    for (var i = 0, at = 0; i < lowerQuery.length; ++i, ++at)
      if ((at = key.indexOf(lowerQuery[i], at)) < 0) return false;
    return true;
  };

  // The rows a result list shows, at most Limit: a file, or one place of a
  // name. {text, scope, kind, path, line, href}. A query with a dot before
  // its last character and no "/" is a qualified name: its last part
  // matches the names, the rest, as letters in order, their scopes
  // ("tsl.sort" for TStringList.Sort); files match it whole. Its count is
  // of the rows found, at least that many where the limit cut them short.
  Index.prototype.rows = function (query, limit) {
    var dot = query.lastIndexOf('.');
    var scoped = dot > 0 && dot + 1 < query.length && query.indexOf('/') < 0;
    var scopeQuery = scoped ? lowered(query.slice(0, dot)) : '';
    var found = scoped ? this.match(query.slice(dot + 1), Infinity, query) : this.match(query, limit);
    var rows = [];
    for (var i = 0; i < found.items.length && rows.length < limit; ++i) {
      var item = found.items[i];
      if (item.file !== undefined) {
        var f = item.file;
        rows.push({text: this.fileNames[f], scope: '', kind: 'file', path: this.paths[f], line: 0, href: this.hrefs[f]});
        continue;
      }
      var name = this.name(item.name), places = this.placesOf(item.name);
      for (var p = 0; p < places.length && rows.length < limit; ++p) {
        var place = places[p];
        if (scoped && (place.scopeNumber < 0 || !this.scopeHolds(place.scopeNumber, scopeQuery))) continue;
        rows.push({text: name, scope: place.scope, kind: place.kind, path: this.paths[place.file],
                   line: place.line, href: this.hrefs[place.file] + '#' + (place.anchor || 'L' + place.line)});
      }
    }
    if (scoped) return {count: rows.length, atLeast: rows.length === limit, rows: rows};
    return {count: found.count, atLeast: false, rows: rows};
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
                       : found.atLeast ? 'The first ' + found.count + ' matches.'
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
      // The address keeps the query, for a link, a bookmark or the way back
      // from a result; a browser may refuse it for a file, and the search
      // goes on without.
      try {
        history.replaceState(null, '', query === '' ? location.pathname : '?q=' + encodeURIComponent(query));
      } catch (refused) {}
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
    matchClass: matchClass,
    Index: Index,
  };
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', startPage);
    else startPage();
  }
})();
