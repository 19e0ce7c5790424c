/*
 * Writes the search page and the JavaScript that answers its queries in the browser. The script is
 * held as a raw string with one mark in it, which SearchScript replaces with the result limit;
 * WriteSearchPage writes the page first and that text second. In the browser a query is cut into
 * terms, each term becomes a set of file ids, the sets are intersected, and the ids left become
 * names and links. Page and script meet in the element ids search, q, count and results, so a
 * change on one side needs the same change on the other.
 */
#include "site/search_page.h"

#include "fsys/host_file.h"
#include "site/site_page.h"
#include "view/html_text.h"

namespace trelk {

namespace {

constexpr const char* kScript =
    R"JS(// The search of the board's files: loads the words' files and the
// files' chunks as a query needs them, each by a script element.
(function () {
  "use strict";
  var LIMIT = @LIMIT@;
  var words = {}, chunks = {}, dirs = null, chunkSize = 1, fileCount = 0;
  window.trelkWords = function (key, map) { words[key] = map; };
  // A chunk: its files' names (a tab between each two), and the runs of
  // files of one page: [files, directory, part of its page (0: the first), ...].
  window.trelkFiles = function (k, names, runs) {
    var list = names.split("\t"), files = [], at = 0;
    for (var r = 0; r < runs.length; r += 3) {
      for (var n = 0; n < runs[r]; n++, at++) files.push([list[at], runs[r + 1], runs[r + 2]]);
    }
    chunks[k] = files;
  };
  window.trelkDirs = function (list, size, count) { dirs = list; chunkSize = size; fileCount = count; };
  var loading = {};
  function load(name) {
    if (!loading[name]) {
      loading[name] = new Promise(function (done, fail) {
        var s = document.createElement("script");
        s.src = name;
        s.onload = done;
        s.onerror = function () { fail(new Error("cannot load " + name)); };
        document.head.appendChild(s);
      });
    }
    return loading[name];
  }
  // A word's ids, as the gaps from one to the next: a gap is digits of
  // base 27 (the characters from "d" on) then one of base 64 (from "#"),
  // which ends it; the characters run from "#" to "~" but the backslash.
  function ids(text) {
    var out = [], id = 0, high = 0;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i), d = c - (c > 92 ? 36 : 35);
      if (d >= 64) {
        high = high * 27 + d - 64;
      } else {
        id += high * 64 + d;
        out.push(id);
        high = 0;
      }
    }
    return out;
  }
  function terms(query) {
    var found = query.toLowerCase().match(/[a-z0-9]+/g) || [], out = [];
    for (var i = 0; i < found.length; i++) if (out.indexOf(found[i]) < 0) out.push(found[i]);
    return out;
  }
  function matching(term) {
    return load("search-w" + term[0] + ".js").then(function () {
      var map = words[term[0]] || {}, set = new Set();
      for (var word in map) {
        if (word.lastIndexOf(term, 0) === 0) ids(map[word]).forEach(function (id) { set.add(id); });
      }
      return set;
    });
  }
  function find(query) {
    var list = terms(query);
    if (list.length === 0) return Promise.resolve({ total: 0, files: [] });
    return Promise.all(list.map(matching)).then(function (sets) {
      sets.sort(function (a, b) { return a.size - b.size; });
      var hits = [];
      sets[0].forEach(function (id) {
        for (var i = 1; i < sets.length; i++) if (!sets[i].has(id)) return;
        hits.push(id);
      });
      hits.sort(function (a, b) { return a - b; });
      var shown = hits.slice(0, LIMIT), need = {};
      return load("search-dirs.js").then(function () {
        // The chunks' size is known once the directories are loaded.
        shown.forEach(function (id) { need[Math.floor(id / chunkSize)] = true; });
        return Promise.all(Object.keys(need).map(function (k) {
          return load("search-f" + k + ".js");
        }));
      }).then(function () {
        return {
          total: hits.length,
          files: shown.map(function (id) { return chunks[Math.floor(id / chunkSize)][id % chunkSize]; })
        };
      });
    });
  }
  function show(query, found) {
    var out = document.getElementById("results"), count = document.getElementById("count");
    out.textContent = "";
    count.textContent = found.total === 0 ? "No file found for \u201C" + query + "\u201D." :
        found.total + (found.total === 1 ? " file" : " files") +
        (found.total > found.files.length ? ", the first " + found.files.length + " shown" : "") + ".";
    found.files.forEach(function (f) {
      var d = dirs[f[1]], li = document.createElement("li"), a = document.createElement("a");
      a.href = d[0] + (f[2] > 0 ? "-" + f[2] : "") + ".html";
      a.textContent = f[0];
      li.appendChild(a);
      li.appendChild(document.createTextNode(" "));
      var where = document.createElement("span");
      where.textContent = d[1] + " (" + d[2] + ")";
      li.appendChild(where);
      out.appendChild(li);
    });
  }
  function run(query) {
    document.getElementById("count").textContent = "Searching\u2026";
    find(query).then(function (found) { show(query, found); }, function (e) {
      document.getElementById("count").textContent = "The search failed: " + e.message;
    });
  }
  document.addEventListener("DOMContentLoaded", function () {
    var form = document.getElementById("search"), box = document.getElementById("q");
    var given = new URLSearchParams(window.location.search).get("q");
    form.addEventListener("submit", function (event) {
      event.preventDefault();
      run(box.value);
    });
    if (given) { box.value = given; run(given); }
  });
})();
)JS";

}  // namespace

std::string SearchScript() {
  std::string script = kScript;
  const std::string mark = "@LIMIT@";
  // The mark must stay in kScript: without it find gives npos and replace throws
  // std::out_of_range. At 200, a query with 350 hits lists the 200 lowest ids and still reports
  // 350.
  script.replace(script.find(mark), mark.size(), std::to_string(kSearchResultLimit));
  return script;
}

void WriteSearchPage(Disk& disk, const std::string& folder, const std::string& site_title,
                     bool new_files) {
  // The script element goes out with the head, ahead of the form, which is why the script waits
  // for DOMContentLoaded before looking up its elements.
  std::string html = SitePageHead(site_title + " · search",
                                  "<script src=\"" + std::string(kSearchScript) + "\"></script>\n");
  html += SiteLinks(site_title, new_files);
  // The box's name, q, is also the parameter the script reads from the address: search.html?q=zip
  // fills the box and searches at once. When the form is submitted here, the script stops the GET
  // and searches in place. The count and the list start empty for the script to fill.
  html +=
      "<div class=\"names\">\n<h1>Search the files</h1>\n"
      "<form id=\"search\" action=\"search.html\" method=\"get\" role=\"search\">\n"
      "<input id=\"q\" name=\"q\" type=\"search\" placeholder=\"a name or words of its "
      "description\" aria-label=\"Search\"> <button type=\"submit\">Find</button>\n</form>\n"
      "<noscript><p>The search needs JavaScript; the <a href=\"" +
      std::string(kNamesPage) +
      "\">files from A to Z</a> do not.</p></noscript>\n"
      "<p id=\"count\"></p>\n<ol id=\"results\"></ol>\n</div>\n";
  html += std::string(kSitePageEnd);
  HostFileWriter page(disk, folder + "/" + std::string(kSearchPage));
  page.Write(html);
  page.Close();
  // The same constant names this file and the script element's source above, so the two agree.
  HostFileWriter script(disk, folder + "/" + std::string(kSearchScript));
  script.Write(SearchScript());
  script.Close();
}

}  // namespace trelk
