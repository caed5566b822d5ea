/* navdigest index page: one row per converted log, linking its page, with the headline figures.
 *
 * Reads the JSON object embedded in <script type="application/json" id="navdigest-index">
 * (format "navdigest-index", version 1; DATA.md beside this file describes it):
 *   { format, version, generator, logs: [{ page, log: { name, title }, receiver: {...}, summary: {...}, decimated }] }
 * page is the log page's file name relative to this index; receiver and summary are the objects of
 * that log's page data. Column heads sort the table; a second click reverses the order.
 */
(function () {
    'use strict';

    const MODE_COLORS = ['#CCCCCC', '#FF0000', '#00FFFF', '#0000FF', '#00FF00', '#000000', '#FF00FF', '#CCCCCC', '#CCCCCC', '#CCCCCC'];
    const MODE_NAMES = ['No fix', 'SPS', 'DGPS', 'RTK Float', 'RTK Fixed', 'DR', 'SBAS', 'Manual', 'Simulator', 'Unknown'];

    // printf("%.*f"): toFixed rounds exact ties away from zero, printf to even.
    function fixed(x, d) {
        if (typeof x !== 'number' || !Number.isFinite(x)) return '—';
        const s = x.toFixed(d);
        if (Math.abs(x) >= 1e21) return s;
        const exact = Math.abs(x).toFixed(100);
        const point = exact.indexOf('.');
        if (!/^50*$/.test(exact.slice(point + 1 + d))) return s;
        const truncated = exact.slice(0, d > 0 ? point + 1 + d : point);
        if ((truncated.charCodeAt(truncated.length - 1) - 48) % 2 !== 0) return s;
        return (x < 0 ? '-' : '') + truncated;
    }
    function isNum(v) { return typeof v === 'number' && Number.isFinite(v); }
    function utc(t) {
        if (!isNum(t)) return '—';
        const iso = new Date(Math.round(t * 1000)).toISOString();
        return iso.slice(0, 10) + ' ' + iso.slice(11, 19);
    }
    function hms(s) {
        if (!isNum(s)) return '—';
        const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = Math.floor(s % 60);
        return (h ? h + ':' + String(m).padStart(2, '0') : String(m)) + ':' + String(sec).padStart(2, '0');
    }
    function el(tag, attrs, ...children) {
        const node = document.createElement(tag);
        for (const [k, v] of Object.entries(attrs || {})) {
            if (v == null) continue;
            if (k === 'class') node.className = v;
            else if (k === 'text') node.textContent = v;
            else if (k === 'style') node.style.cssText = v;
            else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
            else node.setAttribute(k, v);
        }
        for (const c of children.flat()) if (c != null) node.append(c instanceof Node ? c : document.createTextNode(String(c)));
        return node;
    }

    // The figures of one row, as the log's statistics report computes them.
    function figures(entry) {
        const s = entry.summary || {}, rx = entry.receiver || {}, log = entry.log || {};
        const counts = Array.isArray(s.mode_epochs) ? s.mode_epochs : [];
        let all = 0;
        for (let c = 1; c <= 9; c++) all += counts[c] || 0;
        const expected = s.expected_epochs;
        const share = n => (isNum(expected) && expected > 0 ? n / expected * 100.0 : null);
        const total = (s.bytes_valid || 0) + (s.bytes_invalid || 0);
        return {
            entry, counts, all, expected,
            log: (log.title ? log.title + ' – ' : '') + (log.name || entry.page),
            receiver: [rx.product || rx.name, rx.serial].filter(Boolean).join(' · '),
            start: isNum(s.utc_start) ? s.utc_start : null,
            duration: isNum(s.duration_s) ? s.duration_s : null,
            epochs: isNum(s.epochs) ? s.epochs : null,
            distance: isNum(s.distance_m) ? s.distance_m : null,
            fixes: share(all),
            rtk: share((counts[3] || 0) + (counts[4] || 0)),
            rtk_fixed: share(counts[4] || 0),
            error_rate: total > 0 ? s.bytes_invalid * 100.0 / total : null,
            bytes: isNum(s.bytes_valid) ? s.bytes_valid : null,
        };
    }

    const COLUMNS = [
        { key: 'log', label: 'Log', cell: f => el('a', { href: f.entry.page, text: f.log }) },
        { key: 'receiver', label: 'Receiver', cell: f => f.receiver || '—' },
        { key: 'start', label: 'Start (UTC)', cell: f => utc(f.start) },
        { key: 'duration', label: 'Duration', num: true, cell: f => hms(f.duration), title: f => (f.duration == null ? null : fixed(f.duration, 3) + ' s') },
        { key: 'epochs', label: 'Epochs', num: true, cell: f => (f.epochs == null ? '—' : String(f.epochs)) },
        { key: 'distance', label: 'Distance [km]', num: true, cell: f => (f.distance == null ? '—' : fixed(f.distance / 1000.0, 1)) },
        { key: 'fixes', label: 'Fix [%]', num: true, cell: f => fixed(f.fixes, 2) },
        { key: 'rtk', label: 'RTK [%]', num: true, cell: f => fixed(f.rtk, 2) },
        { key: 'rtk_fixed', label: 'Fix modes', cell: modeBar },
        { key: 'error_rate', label: 'Errors [%]', num: true, cell: f => fixed(f.error_rate, 3) },
        { key: 'bytes', label: 'Valid [MB]', num: true, cell: f => (f.bytes == null ? '—' : fixed(f.bytes / 1048576, 2)) },
    ];

    function modeBar(f) {
        const bar = el('span', { class: 'mini-bar' });
        const order = [4, 3, 2, 6, 1, 5, 7, 8, 9];
        const noFix = isNum(f.expected) && f.expected > f.all ? f.expected - f.all : 0;
        const parts = order.map(c => [c, f.counts[c] || 0]).concat([[0, noFix]]);
        for (const [c, n] of parts) {
            if (n > 0) bar.append(el('span', { style: 'flex-grow:' + n + ';background:' + MODE_COLORS[c], title: MODE_NAMES[c] + ' ' + n }));
        }
        return bar;
    }

    function render(data) {
        if (data.format !== 'navdigest-index') throw new Error('not a navdigest index data object');
        const rows = (Array.isArray(data.logs) ? data.logs : []).map(figures);
        const root = document.getElementById('page');
        let key = 'start', dir = 1, filter = '';
        const head = el('tr', {}, COLUMNS.map(c => el('th', {
            scope: 'col', class: c.num ? 'num' : null, tabindex: '0', 'data-key': c.key,
            onclick: () => { if (key === c.key) dir = -dir; else { key = c.key; dir = 1; } fill(); },
            onkeydown: e => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); e.currentTarget.click(); } },
        }, c.label)));
        const body = el('tbody');
        const foot = el('tfoot');
        function fill() {
            const shown = rows.filter(f => !filter || (f.log + ' ' + f.receiver).toLowerCase().includes(filter));
            shown.sort((a, b) => {
                const x = a[key], y = b[key];
                if (x == null && y == null) return 0;
                if (x == null) return 1;            // rows without the figure stay last
                if (y == null) return -1;
                const c = typeof x === 'number' ? x - y : String(x).localeCompare(String(y), undefined, { numeric: true });
                return c * dir;
            });
            body.replaceChildren(...shown.map(f => el('tr', {}, COLUMNS.map(c =>
                el('td', { class: c.num ? 'num' : null, title: c.title ? c.title(f) : null }, c.cell(f))))));
            [...head.children].forEach(th => th.setAttribute('aria-sort', th.dataset.key === key ? (dir > 0 ? 'ascending' : 'descending') : 'none'));
            const sum = k => shown.reduce((a, f) => a + (f[k] || 0), 0);
            foot.replaceChildren(el('tr', {},
                el('td', { text: shown.length + ' of ' + rows.length + ' logs' }), el('td'), el('td'),
                el('td', { class: 'num', text: hms(sum('duration')) }), el('td', { class: 'num', text: String(sum('epochs')) }),
                el('td', { class: 'num', text: fixed(sum('distance') / 1000.0, 1) }), el('td'), el('td'), el('td'), el('td'),
                el('td', { class: 'num', text: fixed(sum('bytes') / 1048576, 2) })));
        }
        root.append(
            el('header', {}, el('h1', {}, el('span', { class: 'brand', text: 'navdigest' }), ' ', rows.length + ' logs'),
               el('input', { type: 'search', placeholder: 'Filter by log or receiver', 'aria-label': 'filter',
                             oninput: e => { filter = e.target.value.trim().toLowerCase(); fill(); } })),
            el('table', { class: 'sortable' }, el('thead', {}, head), body, foot),
            el('p', { class: 'legend' }, MODE_COLORS.slice(0, 7).map((c, i) =>
                el('span', {}, el('i', { class: 'swatch', style: 'background:' + c }), MODE_NAMES[i])),
               ' · shares of the expected epochs, as in each statistics report'),
            el('footer', { text: (data.generator || 'navdigest') + ' · index data version ' + data.version }));
        fill();
    }

    try {
        render(JSON.parse(document.getElementById('navdigest-index').textContent));
    } catch (err) {
        console.error('navdigest index: ' + (err && err.stack || err));
        document.getElementById('page').append(el('p', { class: 'fatal', text: 'This page could not be drawn: ' + err }));
    }
    document.body.dataset.ready = '1';
})();
