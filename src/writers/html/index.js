/* navdigest index page: one row per converted log, linking its page, with the headline figures.
 *
 * Reads the JSON object embedded in <script type="application/json" id="navdigest-index">
 * (format "navdigest-index", version 1; DATA.md beside this file describes it):
 *   { format, version, generator, logs: [{ page, log: { name, title }, receiver: {...}, summary: {...}, decimated }] }
 * page is the log page's file name relative to this index; receiver and summary are the objects of
 * that log's page data. Column heads sort the table; a second click reverses the order. The helpers,
 * mode table and sortable heads it shares with the log page come from common.js (navdigestCommon),
 * which the template runs first.
 */
(function () {
    'use strict';

    const { isNum, fixed, utc, modeColor, shareLabel, modeShares, modeBarSegments, el, sortableHead } = navdigestCommon;
    // The best fix first: the bars of all rows then line up on the RTK fixed share, which their column sorts by.
    const BAR_ORDER = [4, 3, 2, 6, 1, 5, 7, 8, 9, 0];
    const LEGEND_ORDER = [4, 3, 2, 6, 1, 5, 0];

    function hms(s) {
        if (!isNum(s)) return '—';
        const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), sec = Math.floor(s % 60);
        return (h ? h + ':' + String(m).padStart(2, '0') : String(m)) + ':' + String(sec).padStart(2, '0');
    }

    // The figures of one row, as the log's statistics report computes them.
    function figures(entry) {
        const s = entry.summary || {}, rx = entry.receiver || {}, log = entry.log || {};
        const shares = modeShares(s);
        const total = (s.bytes_valid || 0) + (s.bytes_invalid || 0);
        return {
            entry, shares,
            log: (log.title ? log.title + ' – ' : '') + (log.name || entry.page),
            receiver: [rx.product || rx.name, rx.serial].filter(Boolean).join(' · '),
            start: isNum(s.utc_start) ? s.utc_start : null,
            duration: isNum(s.duration_s) ? s.duration_s : null,
            epochs: isNum(s.epochs) ? s.epochs : null,
            distance: isNum(s.distance_m) ? s.distance_m : null,
            fixes: shares.all_share,
            rtk: shares.rtk_share,
            rtk_fixed: shares.rtk_fixed_share,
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
        return el('span', { class: 'mini-bar' }, modeBarSegments(f.shares, BAR_ORDER));
    }

    function render(data) {
        if (data.format !== 'navdigest-index') throw new Error('not a navdigest index data object');
        const rows = (Array.isArray(data.logs) ? data.logs : []).map(figures);
        const root = document.getElementById('page');
        let filter = '';
        const head = sortableHead(COLUMNS, 'start', () => fill());
        const body = el('tbody');
        const foot = el('tfoot');
        function fill() {
            const shown = head.sort(rows.filter(f => !filter || (f.log + ' ' + f.receiver).toLowerCase().includes(filter)));
            body.replaceChildren(...shown.map(f => el('tr', {}, COLUMNS.map(c =>
                el('td', { class: c.num ? 'num' : null, title: c.title ? c.title(f) : null }, c.cell(f))))));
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
            el('table', { class: 'sortable' }, el('thead', {}, head.row), body, foot),
            el('p', { class: 'legend' }, LEGEND_ORDER.map(c =>
                el('span', {}, el('i', { class: 'swatch', style: 'background:' + modeColor(c) }), shareLabel(c))),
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
