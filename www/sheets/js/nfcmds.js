/* Number-format commands of the sheet editor's toolbar: the format menu's items, the label the toolbar
 * shows for a code, one decimal more or fewer, and the next font size up or down.
 * Adds to ZQX: nfItems(cur, shortDate), nfLabel(code, cur, shortDate), nfDecimals(code, value, more),
 * nextSize(size, up), NF_EXAMPLES(cur), formulaFormat(formula, shortDate). Needs numfmt.js (isDateFormat). */
(function () {
  'use strict';
  var ZQX = window.ZQX = window.ZQX || {};
  var SIZES_UP = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72];
  var SIZES_DOWN = [72, 48, 36, 28, 24, 20, 18, 16, 14, 12, 11, 10, 9, 8, 6];

  function nfItems(cur, shortDate) {
    var q = '"' + cur + '"';
    return [
      { name: 'General', code: 'General' },
      { name: 'Number', code: '#,##0.00' },
      { name: 'Currency', code: q + '#,##0.00' },
      { name: 'Accounting', code: '_(' + q + '* #,##0.00_);_(' + q + '* (#,##0.00);_(' + q + '* "-"??_);_(@_)' },
      { name: 'Percentage', code: '0.00%' },
      { name: 'Scientific', code: '0.00E+00' },
      { name: 'Fraction', code: '# ?/?' },
      { name: 'Short date', code: shortDate, date: true },
      { name: 'Long date', code: 'dddd, d mmmm yyyy', date: true },
      { name: 'Time', code: 'h:mm:ss AM/PM', time: true },
      { name: 'Date and time', code: shortDate + ' h:mm', date: true },
      { name: 'Text', code: '@' },
    ];
  }

  function NF_EXAMPLES(cur) {
    return ['0', '0.00', '#,##0', '#,##0.00', '"' + cur + '"#,##0.00',
      '[>=10000000]##\\,##\\,##\\,##0;[>=100000]##\\,##\\,##0;##,##0', '0%', '0.0%', 'dd/mm/yyyy', 'd-mmm-yy',
      'dd mmm yyyy', 'mmm yyyy', 'dddd', 'h:mm AM/PM', '[h]:mm', '#,##0;[Red](#,##0)', '0.00 "kg"', '@'];
  }

  function nfLabel(code, cur, shortDate) {
    if (!code || code === 'General') return 'General';
    var items = nfItems(cur, shortDate);
    for (var i = 0; i < items.length; i++) if (items[i].code === code) return items[i].name;
    if (code === '@') return 'Text';
    if (ZQX.isDateFormat(code)) {
      var bare = code.replace(/"[^"]*"/g, '').toLowerCase();
      return /[hs]/.test(bare) && !/[dy]/.test(bare) ? 'Time' : 'Date';
    }
    if (code.indexOf('%') >= 0) return 'Percentage';
    if (/[₹$€£¥]/.test(code)) return 'Currency';
    if (code.indexOf('E+') >= 0) return 'Scientific';
    return 'Number';
  }

  // Which characters of a section are literal text (quoted, escaped, bracketed, or after _ and *).
  function literalMask(sec) {
    var mask = [];
    for (var i = 0; i < sec.length; i++) {
      var ch = sec[i];
      if (ch === '"') {
        var end = sec.indexOf('"', i + 1);
        if (end < 0) end = sec.length - 1;
        for (var j = i; j <= end; j++) mask[j] = true;
        i = end;
      } else if (ch === '[') {
        var close = sec.indexOf(']', i);
        if (close < 0) close = sec.length - 1;
        for (var k = i; k <= close; k++) mask[k] = true;
        i = close;
      } else if (ch === '\\' || ch === '_' || ch === '*') {
        mask[i] = mask[i + 1] = true;
        i++;
      }
    }
    return mask;
  }

  // Splits a code at the semicolons that separate its sections (not those inside quotes).
  function sections(code) {
    var out = [];
    var mask = literalMask(code);
    var start = 0;
    for (var i = 0; i < code.length; i++) {
      if (code[i] === ';' && !mask[i]) {
        out.push(code.slice(start, i));
        start = i + 1;
      }
    }
    out.push(code.slice(start));
    return out;
  }

  var isDigit = function (ch) { return ch === '0' || ch === '#' || ch === '?'; };

  function stepSection(sec, more) {
    var mask = literalMask(sec);
    var last = -1;
    for (var i = sec.length - 1; i >= 0; i--) {
      if (!mask[i] && isDigit(sec[i])) {
        last = i;
        break;
      }
    }
    if (last < 0) return sec;
    var j = last;
    while (j > 0 && !mask[j - 1] && isDigit(sec[j - 1])) j--;
    var point = j > 0 && sec[j - 1] === '.' && !mask[j - 1] ? j - 1 : -1;
    if (more) {
      return point >= 0 ? sec.slice(0, last + 1) + '0' + sec.slice(last + 1) : sec.slice(0, last + 1) + '.0' + sec.slice(last + 1);
    }
    if (point < 0) return sec;
    if (last === point + 1) return sec.slice(0, point) + sec.slice(last + 1);
    return sec.slice(0, last) + sec.slice(last + 1);
  }

  // Decimals a General number shows, after rounding to 10 significant digits.
  function decimalsOf(value) {
    if (typeof value !== 'number' || !isFinite(value)) return 0;
    var t = String(Number(value.toPrecision(10)));
    var m = /e-(\d+)$/.exec(t);
    if (m) {
      var mant = t.split('e')[0];
      return Number(m[1]) + (mant.split('.')[1] || '').length;
    }
    return (t.split('.')[1] || '').length;
  }

  function nfDecimals(code, value, more) {
    var base = code;
    if (!code || code === 'General') {
      var d = decimalsOf(value);
      base = d ? '0.' + new Array(d + 1).join('0') : '0';
    } else if (ZQX.isDateFormat(code)) {
      return code;
    }
    return sections(base).map(function (sec) { return stepSection(sec, more); }).join(';');
  }

  function nextSize(size, up) {
    var n = Number(size) || 11;
    if (up) {
      for (var i = 0; i < SIZES_UP.length; i++) if (SIZES_UP[i] > n) return SIZES_UP[i];
      return n + 4;
    }
    if (n <= 6) return Math.max(1, n - 1);
    for (var k = 0; k < SIZES_DOWN.length; k++) if (SIZES_DOWN[k] < n) return SIZES_DOWN[k];
    return Math.max(1, n - 1);
  }

  // Functions whose result is a date or a time, and the format a General cell takes when a typed formula
  // starts with one of them (as office suites do, so =TODAY() shows a date, not 46369).
  var RESULT_FORMATS = { TODAY: 'date', DATE: 'date', EDATE: 'date', EOMONTH: 'date', WORKDAY: 'date', NOW: 'datetime', TIME: 'time' };

  function formulaFormat(formula, shortDate) {
    var m = /^=?\s*([A-Z][A-Z0-9.]*)\s*\(/i.exec(String(formula || ''));
    var kind = m && RESULT_FORMATS[m[1].toUpperCase()];
    if (kind === 'date') return shortDate;
    if (kind === 'datetime') return shortDate + ' h:mm';
    if (kind === 'time') return 'h:mm AM/PM';
    return null;
  }

  Object.assign(ZQX, { formulaFormat: formulaFormat, nfItems: nfItems, nfLabel: nfLabel, nfDecimals: nfDecimals, nextSize: nextSize, NF_EXAMPLES: NF_EXAMPLES });
})();
