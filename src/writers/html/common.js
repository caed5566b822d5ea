/* What the log page (page.js) and the batch's index (index.js) share: the fix modes with their names and
 * colours, the fix-mode shares as the statistics report counts them, printf's rounding, time texts, element
 * building and sortable column heads. The build puts this file into both templates, in a script element of
 * its own before the page's script, which takes what it needs from navdigestCommon.
 */
const navdigestCommon = (function () {
    'use strict';

    // The position modes by code (heading modes use the same codes), as the statistics report names them.
    const MODES = Object.freeze([
        { name: 'No Fix', color: '#CCCCCC' }, { name: 'SPS', color: '#FF0000' },
        { name: 'DGPS', color: '#00FFFF' }, { name: 'RTK Float', color: '#0000FF' },
        { name: 'RTK Fixed', color: '#00FF00' }, { name: 'DR', color: '#000000' },
        { name: 'SBAS', color: '#FF00FF' }, { name: 'Manual', color: '#CCCCCC' },
        { name: 'Simulator', color: '#CCCCCC' }, { name: 'Unknown', color: '#CCCCCC' },
    ].map(Object.freeze));
    // The statistics report lists these modes always, then 7, 8 and 9 when counted, then the expected
    // epochs without a fix under this label (not a mode: epochs that did not come count there too).
    const REPORT_MODE_ORDER = Object.freeze([1, 6, 2, 3, 4, 5]);
    const NO_FIX_LABEL = 'No fix';

    function isNum(v) { return typeof v === 'number' && Number.isFinite(v); }

    // printf("%.*f") for finite numbers: toFixed rounds exact ties away from zero, printf to even.
    function fixed(x, d) {
        if (!isNum(x)) return '—';
        const s = x.toFixed(d);
        if (Math.abs(x) >= 1e21) return s;
        const exact = Math.abs(x).toFixed(100);
        const point = exact.indexOf('.');
        if (!/^50*$/.test(exact.slice(point + 1 + d))) return s;
        const truncated = exact.slice(0, d > 0 ? point + 1 + d : point);
        if ((truncated.charCodeAt(truncated.length - 1) - 48) % 2 !== 0) return s;
        return (x < 0 ? '-' : '') + truncated;
    }

    // "2026-03-14 09:30:00" from UTC seconds, with the milliseconds when ms is set.
    function utc(t, ms) {
        if (!isNum(t)) return '—';
        const iso = new Date(Math.round(t * 1000)).toISOString();
        return iso.slice(0, 10) + ' ' + iso.slice(11, ms ? 23 : 19);
    }

    function modeOf(code) { return MODES[Math.min(code, 9)] || MODES[9]; }
    function modeName(code) { return code == null ? '—' : modeOf(code).name; }
    function modeColor(code) { return modeOf(code).color; }
    // A share's label: the mode's name, or for code 0 the expected epochs without a fix.
    function shareLabel(code) { return code === 0 ? NO_FIX_LABEL : modeName(code); }

    // The fix-mode figures of a page's summary as the statistics report computes them: all fixes are the
    // epochs of modes 1 to 9, RTK fixes those of 3 and 4, and "No fix" the expected epochs less all fixes
    // (none when more fixes than expected were counted). Shares are of the expected epochs, null without any.
    function modeShares(summary) {
        const s = summary || {};
        const counts = Array.isArray(s.mode_epochs) ? s.mode_epochs : [];
        const count = c => counts[c] || 0;
        const expected = isNum(s.expected_epochs) && s.expected_epochs > 0 ? s.expected_epochs : null;
        const share = n => (expected === null ? null : n / expected * 100.0);
        let all = 0;
        for (let c = 1; c <= 9; c++) all += count(c);
        const noFix = expected !== null && expected > all ? expected - all : 0;
        const codes = REPORT_MODE_ORDER.concat([7, 8, 9].filter(c => count(c) > 0));
        const rows = codes.concat([0]).map(c => {
            const n = c === 0 ? noFix : count(c);
            return { code: c, label: shareLabel(c), count: n, share: share(n) };
        });
        return {
            expected, all, rows,
            all_share: share(all),
            rtk_share: share(count(3) + count(4)),
            rtk_fixed_share: share(count(4)),
        };
    }

    // The segments of a bar of the shares, one per counted row, as wide as its count, in the report's order
    // or in that of the codes given.
    function modeBarSegments(shares, order) {
        const rows = order ? order.map(c => shares.rows.find(r => r.code === c)).filter(Boolean) : shares.rows;
        return rows.filter(r => r.count > 0).map(r => el('span', {
            style: 'flex-grow:' + r.count + ';background:' + modeColor(r.code),
            title: r.label + ' ' + fixed(r.share, 2) + ' %',
        }));
    }

    function el(tag, attrs, ...children) {
        const node = document.createElement(tag);
        for (const [k, v] of Object.entries(attrs || {})) {
            if (v == null || v === false) continue;
            if (k === 'class') node.className = v;
            else if (k === 'text') node.textContent = v;
            else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
            else if (k === 'style') node.style.cssText = v;
            else node.setAttribute(k, v === true ? '' : v);
        }
        for (const c of children.flat()) {
            if (c == null || c === false) continue;
            node.append(c instanceof Node ? c : document.createTextNode(String(c)));
        }
        return node;
    }

    // Column heads that sort a table: a click (or Enter or Space) on a head sorts by its column, a second
    // click on the same head reverses the order. Rows without the figure stay last either way.
    // columns: [{ key, label, num }]; changed() is called after every change of the order.
    function sortableHead(columns, initialKey, changed) {
        let key = initialKey, dir = 1;
        const row = el('tr', {}, columns.map(c => el('th', {
            scope: 'col', class: c.num ? 'num' : null, tabindex: '0', 'data-key': c.key,
            onclick: () => { if (key === c.key) dir = -dir; else { key = c.key; dir = 1; } changed(); },
            onkeydown: e => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); e.currentTarget.click(); } },
        }, c.label)));
        function sort(rows) {
            rows.sort((a, b) => {
                const x = a[key], y = b[key];
                if (x == null && y == null) return 0;
                if (x == null) return 1;
                if (y == null) return -1;
                const c = typeof x === 'number' && typeof y === 'number' ? x - y
                    : String(x).localeCompare(String(y), undefined, { numeric: true });
                return c * dir;
            });
            [...row.children].forEach(th => th.setAttribute('aria-sort',
                th.dataset.key === key ? (dir > 0 ? 'ascending' : 'descending') : 'none'));
            return rows;
        }
        return { row, sort };
    }

    return Object.freeze({
        isNum, fixed, utc, modeName, modeColor, shareLabel, modeShares, modeBarSegments, el, sortableHead,
    });
})();
