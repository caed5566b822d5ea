/* navdigest log page: draws one converted log from the JSON object embedded in
 * <script type="application/json" id="navdigest-data">. No request leaves the page: uPlot and this
 * code are inline, and the Content-Security-Policy of the template forbids every fetch.
 *
 * The data (format "navdigest-page", version 1; DATA.md beside this file is the full description):
 *   { format, version, generator,
 *     log:      { name, title },
 *     receiver: { name, product, serial, firmware, firmware_date, firmware_id }   (texts, "" = unknown)
 *     summary:  { utc_start, utc_end, gps_start, gps_end, duration_s, solution_hz, solution_label,
 *                 epochs, expected_epochs, position_epochs, mode_epochs[10], distance_m,
 *                 bytes_valid, bytes_invalid, error_events }
 *     decimated, nav: Group, track: Group + origin, cn0: Signals, sky: Sky|null, ins: Group|null,
 *     messages: [{ type, name, count, bytes }] }
 *   Group   = { t: [UTC s], bucket_s, gap_s, series: { key: [number|null] } }   (columns as long as t)
 *   Signals = { t, bucket_s, gap_s, signals: [{ sys, sv, band, v: [dB-Hz|null] }] }
 *   Sky     = { gap_s, sats: [{ sys, sv, t: [UTC s], az_deg: [], el_deg: [] }] }
 * Times are UTC seconds since 1970 (milliseconds as decimals). A row whose every column is null is a
 * break; so is a step between two rows longer than gap_s. A null inside continuous data is a missing
 * value, joined over while its neighbours lie at most gap_s apart. Decimated groups (bucket_s > 0)
 * hold per bucket the minimum and the maximum of each column, in the order they occurred.
 *
 * Figures that the statistics report also prints are formatted here as it formats them (the same
 * rounding as C's printf), so the two always agree.
 *
 * The helpers, mode table and sortable heads it shares with the index come from common.js
 * (navdigestCommon), which the template runs first.
 *
 * For tests, window.navdigestPage holds the drawn charts once document.body.dataset.ready is "1".
 */
(function () {
    'use strict';

    const { isNum, fixed, utc, modeName, modeColor, modeShares, modeBarSegments, el, sortableHead } = navdigestCommon;
    const SUPPORTED_VERSION = 1;
    const SYS = {
        GPS: { letter: 'G', color: '#1f6fd1' }, GLONASS: { letter: 'R', color: '#d62728' },
        Galileo: { letter: 'E', color: '#139a8f' }, BeiDou: { letter: 'C', color: '#e07b00' },
        SBAS: { letter: 'S', color: '#9b3fb5' }, QZSS: { letter: 'J', color: '#7a5a2a' },
    };
    const SYS_ORDER = ['GPS', 'GLONASS', 'Galileo', 'BeiDou', 'SBAS', 'QZSS'];
    const PALETTE = ['#1f5fbf', '#e8710a', '#2e9e44', '#c8273b', '#7b4cc2', '#8a5a44', '#d4449c', '#555555'];
    const LEFT_AXIS = 64, RIGHT_AXIS = 56, AXIS_LABEL = 16;
    const PRINT_WIDTH = 700;

    // ---------------------------------------------------------------- formatting

    function pct(count, whole) { return fixed(count / whole * 100.0, 2); }
    function sizeSuffix(n) {
        if (n >= 1048576) return ' (' + fixed(n / 1048576, 2) + ' MB)';
        if (n >= 1024) return ' (' + fixed(n / 1024, 2) + ' KB)';
        return '';
    }
    // Days, hours, minutes and tenths of seconds, each larger unit followed by every smaller one.
    function dhms(s) {
        let out = '';
        const d = Math.trunc(s / 86400);
        if (d !== 0) out += d + 'd ';
        const h = Math.trunc((s - d * 86400) / 3600);
        if (h !== 0 || out) out += h + 'h ';
        const m = Math.trunc((s - d * 86400 - h * 3600) / 60);
        if (m !== 0 || out) out += m + 'm ';
        return out + fixed(s - d * 86400 - h * 3600 - m * 60, 1) + 's';
    }
    function utcTime(t) { return utc(t, true).slice(11); }
    function spanText(s) {
        if (s < 60) return fixed(s, 1) + ' s';
        const whole = Math.round(s);
        if (whole < 3600) return Math.floor(whole / 60) + ' min ' + (whole % 60) + ' s';
        return Math.floor(whole / 3600) + ' h ' + Math.floor((whole % 3600) / 60) + ' min';
    }
    function num(v, d, unit) { return v == null ? '—' : fixed(v, d) + (unit ? ' ' + unit : ''); }
    function satId(sys, sv) { return ((SYS[sys] && SYS[sys].letter) || '?') + String(sv).padStart(2, '0'); }

    // ---------------------------------------------------------------- DOM

    function section(id, title, ...body) {
        return el('section', { class: 'section', id }, el('h2', { text: title }), ...body);
    }
    function card(cls, title, note, ...body) {
        return el('div', { class: 'card ' + cls },
            el('div', { class: 'card-head' }, el('h3', { text: title }), note ? el('span', { class: 'note', text: note }) : null),
            ...body);
    }

    // ---------------------------------------------------------------- data preparation

    // Columns with the page's break rules applied: a row inserted at every step longer than gap_s;
    // rows whose every column is null are breaks; short holes in one column become undefined, which
    // uPlot joins, while long holes stay null, which it draws as a break.
    function prepare(group, columns) {
        if (!group || !Array.isArray(group.t) || group.t.length === 0) return null;
        const t = group.t;
        const gap = isNum(group.gap_s) && group.gap_s > 0 ? group.gap_s : Infinity;
        const src = columns.map(c => (Array.isArray(c) ? c : []));
        const x = [], cols = src.map(() => []), brk = [];
        for (let i = 0; i < t.length; i++) {
            if (!isNum(t[i])) continue;
            const prev = x.length ? x[x.length - 1] : null;
            if (prev !== null && t[i] - prev > gap) {
                x.push((t[i] + prev) / 2);
                cols.forEach(c => c.push(null));
                brk.push(true);
            }
            x.push(t[i]);
            let all = src.length > 0;
            for (let k = 0; k < src.length; k++) {
                const v = isNum(src[k][i]) ? src[k][i] : null;
                cols[k].push(v);
                if (v !== null) all = false;
            }
            brk.push(all);
        }
        return { x, cols, brk, gap, bucket: isNum(group.bucket_s) ? group.bucket_s : 0 };
    }
    // The break rows of a group come from all its columns, not from the few one chart shows.
    function prepareGroup(group) {
        if (!group || !group.series) return null;
        const keys = Object.keys(group.series);
        const p = prepare(group, keys.map(k => group.series[k]));
        if (!p) return null;
        p.col = {};
        keys.forEach((k, i) => { p.col[k] = joinShortHoles(p, p.cols[i]); });
        return p;
    }
    function joinShortHoles(p, ys) {
        const out = ys.slice();
        let last = -1;
        for (let i = 0; i < out.length; i++) {
            if (out[i] === null) continue;
            if (last >= 0 && i - last > 1 && p.x[i] - p.x[last] <= p.gap) {
                let breakInside = false;
                for (let j = last + 1; j < i; j++) if (p.brk[j]) { breakInside = true; break; }
                if (!breakInside) for (let j = last + 1; j < i; j++) out[j] = undefined;
            }
            last = i;
        }
        return out;
    }
    function hasData(ys) { return !!ys && ys.some(v => v != null); }
    function lowerIndex(xs, t) {  // last index with xs[i] <= t, or -1
        let lo = 0, hi = xs.length - 1, ans = -1;
        while (lo <= hi) {
            const mid = (lo + hi) >> 1;
            if (xs[mid] <= t) { ans = mid; lo = mid + 1; } else hi = mid - 1;
        }
        return ans;
    }

    // ---------------------------------------------------------------- shared time axis

    const view = { min: 0, max: 1, full: [0, 1], none: false };
    const charts = [];        // { id, u, height, host }
    const cursorListeners = [];
    let syncing = false;

    function setRange(min, max, from) {
        if (!(max > min)) return;
        view.min = min; view.max = max;
        syncing = true;
        for (const c of charts) if (c.u !== from) c.u.setScale('x', { min, max });
        syncing = false;
        updateRangeLabel();
    }
    function resetRange() { setRange(view.full[0], view.full[1], null); }
    function zoomAround(t, factor) {
        const [f0, f1] = view.full;
        let min = t - (t - view.min) * factor, max = t + (view.max - t) * factor;
        if (max - min > f1 - f0) { min = f0; max = f1; }
        setRange(min, max, null);
    }
    let rangeLabel = null;
    function updateRangeLabel() {
        if (!rangeLabel) return;
        if (view.none) { rangeLabel.textContent = 'no time in this log'; return; }
        rangeLabel.textContent = utc(view.min, false) + ' – ' + utcTime(view.max).slice(0, 8) +
            ' UTC (' + spanText(view.max - view.min) + ')';
    }
    let cursorFrame = 0, cursorTime = null;
    function announceCursor(t) {
        cursorTime = t;
        if (cursorFrame) return;
        cursorFrame = requestAnimationFrame(() => {
            cursorFrame = 0;
            for (const f of cursorListeners) f(cursorTime);
        });
    }

    function chartWidth(host) { return Math.max(320, Math.floor(host.clientWidth || 800)); }

    function timeOpts(spec, width) {
        const axes = [
            { space: 72, size: 30, gap: 4, values: timeTicks },
            { scale: spec.y.scale || 'y', size: LEFT_AXIS, label: spec.y.label, labelSize: AXIS_LABEL, gap: 4,
              splits: spec.y.splits, values: spec.y.values },
        ];
        if (spec.y2) {
            axes.push({ scale: 'y2', side: 1, size: RIGHT_AXIS, label: spec.y2.label, labelSize: AXIS_LABEL, gap: 4,
                        grid: { show: false }, splits: spec.y2.splits, values: spec.y2.values });
        }
        const scales = { x: { time: true, auto: false, range: (u, mn, mx) => [mn, mx] } };
        scales[spec.y.scale || 'y'] = spec.y.range ? { range: spec.y.range } : { auto: true };
        if (spec.y2) scales.y2 = spec.y2.range ? { range: spec.y2.range } : { auto: true };
        return {
            width, height: spec.height || 170,
            // every plot area starts and ends at the same place, with or without a right axis
            padding: [8, spec.y2 ? 4 : RIGHT_AXIS + AXIS_LABEL + 4, 0, 0],
            tzDate: ts => uPlot.tzDate(new Date(ts * 1e3), 'Etc/UTC'),
            scales, axes,
            legend: { show: spec.legend !== false, live: true },
            cursor: {
                sync: { key: 'navdigest-time', setSeries: false },
                drag: { x: true, y: false, setScale: true },
                focus: { prox: spec.focus ? 24 : -1 },
                points: { size: 6 },
                bind: {
                    dblclick: () => () => { resetRange(); return null; },
                    mousedown: (u, targ, handler) => e => { if (e.shiftKey) { startPan(u, e); return null; } return handler(e); },
                },
            },
            focus: { alpha: 0.2 },
            hooks: {
                setScale: [(u, key) => {
                    if (key !== 'x' || syncing) return;
                    const s = u.scales.x;
                    if (s.min !== view.min || s.max !== view.max) setRange(s.min, s.max, u);
                }],
                setCursor: [u => {
                    const left = u.cursor.left;
                    announceCursor(left != null && left >= 0 ? u.posToVal(left, 'x') : null);
                }],
                draw: spec.draw ? [spec.draw] : [],
            },
            series: [{ label: 'UTC', value: (u, v) => (v == null ? '—' : utcTime(v)) }].concat(spec.series),
        };
    }

    // UTC on a 24-hour clock, with the date wherever the day changes.
    function timeTicks(u, splits, axisIdx, space, incr) {
        const decimals = incr < 1 ? Math.min(3, Math.ceil(-Math.log10(incr) - 1e-9)) : 0;
        let prevDay = null;
        return splits.map(t => {
            const iso = new Date(Math.round(t * 1000)).toISOString();
            const day = iso.slice(0, 10);
            let text = incr >= 60 ? iso.slice(11, 16) : iso.slice(11, decimals ? 20 + decimals : 19);
            if (prevDay !== null && day !== prevDay) text = iso.slice(5, 10) + ' ' + text;
            prevDay = day;
            return text;
        });
    }

    function startPan(u, e) {
        const x0 = e.clientX, min0 = view.min, max0 = view.max;
        const width = u.over.getBoundingClientRect().width || 1;
        const move = ev => {
            const dt = (ev.clientX - x0) / width * (max0 - min0);
            let min = min0 - dt, max = max0 - dt;
            const [f0, f1] = view.full;
            if (min < f0) { max += f0 - min; min = f0; }
            if (max > f1) { min -= max - f1; max = f1; }
            setRange(Math.max(min, f0), Math.min(max, f1), null);
        };
        const up = () => { window.removeEventListener('mousemove', move); window.removeEventListener('mouseup', up); };
        window.addEventListener('mousemove', move);
        window.addEventListener('mouseup', up);
        e.preventDefault();
    }

    // A card with one uPlot chart, or with a sentence saying that the log has no such data.
    function timeChart(parent, spec, data) {
        const box = card('chart', spec.title, spec.note);
        box.dataset.chart = spec.id;
        parent.append(box);
        if (!data || !data.slice(1).some(hasData)) {
            box.classList.add('empty');
            box.append(el('p', { class: 'nodata', text: spec.empty }));
            return null;
        }
        const host = el('div', { class: 'plot' });
        box.append(host);
        return mountChart(spec.id, timeOpts(spec, chartWidth(host)), data, host);
    }

    // Every chart on the time axis is made here: its legend above the plot, Ctrl+wheel zooming all charts
    // around the pointer, and the shared range shown from the start.
    function mountChart(id, opts, data, host) {
        const u = new uPlot(opts, data, host);
        const legend = u.root.querySelector('.u-legend');
        if (legend) u.root.prepend(legend);
        u.over.addEventListener('wheel', e => {
            if (!e.ctrlKey && !e.altKey) return;
            e.preventDefault();
            const rect = u.over.getBoundingClientRect();
            zoomAround(u.posToVal(e.clientX - rect.left, 'x'), e.deltaY < 0 ? 0.7 : 1 / 0.7);
        }, { passive: false });
        charts.push({ id, u, host, height: opts.height });
        syncing = true;
        u.setScale('x', { min: view.min, max: view.max });
        syncing = false;
        return u;
    }

    function line(label, color, unit, dec, extra) {
        return Object.assign({ label, stroke: color, width: 1.5, spanGaps: false, points: { show: false },
                               value: (u, v) => num(v, dec, unit) }, extra || {});
    }
    function dots(label, color, unit, dec, extra) {
        return line(label, color, unit, dec, Object.assign({
            paths: () => null, width: 1,
            points: { show: true, size: 2.5, width: 0, fill: color, stroke: color },
        }, extra || {}));
    }
    function steps(label, color, unit, extra) {
        return line(label, color, unit, 0, Object.assign({ paths: uPlot.paths.stepped({ align: 1 }) }, extra || {}));
    }
    const angleAxis = { range: [0, 360], splits: () => [0, 90, 180, 270, 360] };

    // ---------------------------------------------------------------- header

    function header(data) {
        const log = data.log || {}, rx = data.receiver || {}, s = data.summary || {};
        const title = (log.title ? log.title + ' – ' : '') + (log.name || 'log');
        document.title = title + ' – navdigest';
        const field = (label, key, value, sub, wide) => el('div', { class: 'fig' + (wide ? ' wide' : '') },
            el('div', { class: 'fig-label', text: label }),
            el('div', { class: 'fig-value', 'data-field': key, text: value }),
            sub ? el('div', { class: 'fig-sub', 'data-field': key + '-sub', text: sub }) : null);

        const ident = [['Receiver', rx.name], ['Product', rx.product], ['Serial', rx.serial],
                       ['Firmware', rx.firmware], ['Firmware date', rx.firmware_date], ['Firmware ID', rx.firmware_id]];
        const freq = isNum(s.solution_hz) ? fixed(s.solution_hz, 1) + ' Hz' + (s.solution_label ? ' ' + s.solution_label : '') : '—';

        const figs = [];
        figs.push(field('Start (UTC)', 'utc-start', utc(s.utc_start, true),
                        s.gps_start ? 'GPS week ' + s.gps_start.week + ', TOW ' + fixed(s.gps_start.tow_s, 3) + ' s' : null, true));
        figs.push(field('End (UTC)', 'utc-end', utc(s.utc_end, true),
                        s.gps_end ? 'GPS week ' + s.gps_end.week + ', TOW ' + fixed(s.gps_end.tow_s, 3) + ' s' : null, true));
        figs.push(field('Duration', 'duration', isNum(s.duration_s) ? fixed(s.duration_s, 3) + ' s' : '—',
                        isNum(s.duration_s) && s.duration_s > 60 ? dhms(s.duration_s) : null));
        const expected = s.expected_epochs;
        figs.push(field('Epochs', 'epochs', String(s.epochs ?? '—'),
                        isNum(expected) && expected > 0 ? 'position ' + s.position_epochs + ' · ' + pct(s.position_epochs, expected) +
                        ' % of ' + expected + ' expected' : null));
        figs.push(field('Distance', 'distance', isNum(s.distance_m) ? fixed(s.distance_m, 1) + ' m' : '—',
                        isNum(s.distance_m) ? fixed(s.distance_m / 1000.0, 1) + ' km' : null));
        figs.push(field('Solution rate', 'rate', freq, null));
        const total = (s.bytes_valid || 0) + (s.bytes_invalid || 0);
        figs.push(field('Valid bytes', 'bytes-valid', s.bytes_valid + ' B', sizeSuffix(s.bytes_valid).replace(/[()]/g, '').trim() || null));
        const invalidSize = sizeSuffix(s.bytes_invalid).replace(/[()]/g, '').trim();
        figs.push(field('Invalid bytes', 'bytes-invalid', s.bytes_invalid + ' B',
                        (invalidSize ? invalidSize + ' · ' : '') + s.error_events + (s.error_events === 1 ? ' error event' : ' error events')));
        figs.push(field('Error rate', 'error-rate', total > 0 ? fixed(s.bytes_invalid * 100.0 / total, 3) + ' %' : '—',
                        'of ' + total + ' B'));

        return el('header', { class: 'top' },
            el('div', { class: 'title-row' },
                el('h1', {}, el('span', { class: 'brand', text: 'navdigest' }), ' ', el('span', { 'data-field': 'log', text: title })),
                el('div', { class: 'ident' }, ident.map(([k, v]) =>
                    el('span', { class: 'id-item' }, el('span', { class: 'id-key', text: k }), ' ',
                       el('span', { class: 'id-val' + (v ? '' : ' unknown'), text: v || 'n/a' }))))),
            el('div', { class: 'figs' }, figs),
            fixModes(s));
    }

    function fixModes(s) {
        const shares = modeShares(s);
        const wrap = el('div', { class: 'modes' });
        if (shares.expected === null) {
            wrap.append(el('p', { class: 'nodata', text: 'No epochs with a time: no fix-mode shares.' }));
            return wrap;
        }
        const rows = shares.rows.map(r => el('span', { class: 'mode-item' + (r.count === 0 ? ' zero' : ''), 'data-mode': r.code },
            el('i', { class: 'swatch', style: 'background:' + modeColor(r.code) }),
            r.label + ' ',
            el('b', { 'data-field': 'mode-' + r.code, text: fixed(r.share, 2) + ' %' }),
            el('small', { text: ' ' + r.count })));
        wrap.append(el('div', { class: 'mode-head' },
            el('span', {}, 'Fix modes ', el('small', { text: '(share of expected epochs, as in the statistics report)' })),
            el('span', { class: 'mode-sum' }, 'all fixes ', el('b', { 'data-field': 'all-fixes', text: fixed(shares.all_share, 2) + ' %' }),
               ' · RTK ', el('b', { 'data-field': 'rtk-fixes', text: fixed(shares.rtk_share, 2) + ' %' }))),
            el('div', { class: 'mode-bar', role: 'img', 'aria-label': 'share of epochs per fix mode' }, modeBarSegments(shares)),
            el('div', { class: 'mode-legend' }, rows));
        return wrap;
    }

    // ---------------------------------------------------------------- trajectory

    function niceStep(span, target) {
        const raw = span / Math.max(1, target);
        const p = Math.pow(10, Math.floor(Math.log10(raw)));
        const m = raw / p;
        return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
    }
    function setupCanvas(canvas, w, h) {
        const r = window.devicePixelRatio || 1;
        canvas.width = Math.round(w * r); canvas.height = Math.round(h * r);
        canvas.style.width = w + 'px'; canvas.style.height = h + 'px';
        const ctx = canvas.getContext('2d');
        ctx.setTransform(r, 0, 0, r, 0, 0);
        return ctx;
    }

    function trajectory(parent, data) {
        const track = data.track;
        const p = track && track.series ? prepare(track, [track.series.e_m, track.series.n_m, track.series.mode]) : null;
        const box = card('traj', 'Trajectory', 'east/north from the first fix, equal scale');
        box.dataset.chart = 'trajectory';
        parent.append(box);
        const pts = [];
        if (p) {
            for (let i = 0; i < p.x.length; i++) {
                const e = p.cols[0][i], n = p.cols[1][i], m = p.cols[2][i];
                pts.push(e !== null && n !== null && m !== null && m !== 0 ? { t: p.x[i], e, n, m } : null);
            }
        }
        const valid = pts.filter(Boolean);
        if (valid.length === 0) {
            box.classList.add('empty');
            box.append(el('p', { class: 'nodata', text: 'No position fix in this log.' }));
            return;
        }
        const host = el('div', { class: 'canvas-host' });
        const canvas = el('canvas', { class: 'main' }), overlay = el('canvas', { class: 'overlay' });
        host.append(canvas, overlay);
        const readout = el('div', { class: 'readout', text: 'Move over a chart or the track to see a position.' });
        const present = [...new Set(valid.map(q => q.m))].sort((a, b) => a - b);
        const legend = el('div', { class: 'mini-legend' },
            present.map(m => el('span', {}, el('i', { class: 'swatch', style: 'background:' + modeColor(m) }), modeName(m))),
            el('span', {}, el('i', { class: 'mark start' }), 'start'), el('span', {}, el('i', { class: 'mark end' }), 'end'));
        box.append(host, legend, readout);

        let e0 = Infinity, e1 = -Infinity, n0 = Infinity, n1 = -Infinity;
        for (const q of valid) { e0 = Math.min(e0, q.e); e1 = Math.max(e1, q.e); n0 = Math.min(n0, q.n); n1 = Math.max(n1, q.n); }
        const full = { ce: (e0 + e1) / 2, cn: (n0 + n1) / 2, span: Math.max(e1 - e0, n1 - n0, 2) * 1.08 };
        let win = Object.assign({}, full);
        let geo = null;

        function draw(width) {
            const w = Math.max(260, width || host.clientWidth), h = Math.min(Math.max(260, w * 0.78), 560);
            const ctx = setupCanvas(canvas, w, h);
            setupCanvas(overlay, w, h);
            const pad = { l: 58, r: 12, t: 10, b: 34 };
            const pw = w - pad.l - pad.r, ph = h - pad.t - pad.b;
            const scale = Math.min(pw, ph) / win.span;
            const cx = pad.l + pw / 2, cy = pad.t + ph / 2;
            geo = { scale, cx, cy, pad, w, h,
                    X: e => cx + (e - win.ce) * scale, Y: n => cy - (n - win.cn) * scale,
                    E: x => win.ce + (x - cx) / scale, N: y => win.cn - (y - cy) / scale };
            ctx.clearRect(0, 0, w, h);
            ctx.font = '11px system-ui, sans-serif';
            // grid in whole metres, labelled on the left and bottom
            const step = niceStep(Math.max(pw, ph) / scale, 8);
            ctx.strokeStyle = '#e3e6ea'; ctx.fillStyle = '#555'; ctx.lineWidth = 1;
            ctx.textAlign = 'center'; ctx.textBaseline = 'top';
            for (let e = Math.ceil(geo.E(pad.l) / step) * step; geo.X(e) <= w - pad.r; e += step) {
                const x = Math.round(geo.X(e)) + 0.5;
                ctx.beginPath(); ctx.moveTo(x, pad.t); ctx.lineTo(x, h - pad.b); ctx.stroke();
                ctx.fillText(fmtMetres(e, step), x, h - pad.b + 4);
            }
            ctx.textAlign = 'right'; ctx.textBaseline = 'middle';
            for (let n = Math.ceil(geo.N(h - pad.b) / step) * step; geo.Y(n) >= pad.t; n += step) {
                const y = Math.round(geo.Y(n)) + 0.5;
                ctx.beginPath(); ctx.moveTo(pad.l, y); ctx.lineTo(w - pad.r, y); ctx.stroke();
                ctx.fillText(fmtMetres(n, step), pad.l - 6, y);
            }
            ctx.textAlign = 'center'; ctx.textBaseline = 'bottom';
            ctx.fillText('East [m]', pad.l + pw / 2, h - 1);
            ctx.save(); ctx.translate(11, pad.t + ph / 2); ctx.rotate(-Math.PI / 2); ctx.textBaseline = 'middle';
            ctx.fillText('North [m]', 0, 0); ctx.restore();
            ctx.strokeStyle = '#9aa0a6'; ctx.strokeRect(pad.l + 0.5, pad.t + 0.5, pw - 1, ph - 1);

            ctx.save();
            ctx.beginPath(); ctx.rect(pad.l, pad.t, pw, ph); ctx.clip();
            ctx.lineJoin = 'round'; ctx.lineCap = 'round';
            // a soft dark underlay keeps the light mode colours (green, cyan) readable on white
            strokeSegments(ctx, () => 'rgba(40,40,40,0.35)', 3.6);
            strokeSegments(ctx, m => modeColor(m), 2);
            // points alone (their neighbours are breaks) are drawn as dots
            for (let i = 0; i < pts.length; i++) {
                const q = pts[i];
                if (!q || joined(i - 1, i) || joined(i, i + 1)) continue;
                ctx.fillStyle = modeColor(q.m);
                ctx.beginPath(); ctx.arc(geo.X(q.e), geo.Y(q.n), 2.2, 0, 2 * Math.PI); ctx.fill();
            }
            const first = valid[0], last = valid[valid.length - 1];
            marker(ctx, geo.X(first.e), geo.Y(first.n), 'start');
            marker(ctx, geo.X(last.e), geo.Y(last.n), 'end');
            ctx.restore();
            // scale bar
            const bar = niceStep(pw / scale, 4);
            ctx.strokeStyle = '#222'; ctx.lineWidth = 2;
            const bx = w - pad.r - 10 - bar * scale, by = h - pad.b - 12;
            ctx.beginPath(); ctx.moveTo(bx, by); ctx.lineTo(bx + bar * scale, by); ctx.stroke();
            ctx.fillStyle = '#222'; ctx.textAlign = 'center'; ctx.textBaseline = 'bottom';
            ctx.fillText(fmtMetres(bar, bar) + ' m', bx + bar * scale / 2, by - 3);
            drawCursor();
        }
        function joined(a, b) {
            return a >= 0 && b < pts.length && pts[a] && pts[b] && pts[b].t - pts[a].t <= p.gap;
        }
        function strokeSegments(ctx, colorOf, width) {
            ctx.lineWidth = width;
            let cur = null;
            for (let i = 1; i < pts.length; i++) {
                if (!joined(i - 1, i)) continue;
                const col = colorOf(pts[i].m);  // a segment takes the colour of its later point
                if (col !== cur) { if (cur) ctx.stroke(); cur = col; ctx.strokeStyle = col; ctx.beginPath(); ctx.moveTo(geo.X(pts[i - 1].e), geo.Y(pts[i - 1].n)); }
                else if (!joined(i - 2, i - 1)) ctx.moveTo(geo.X(pts[i - 1].e), geo.Y(pts[i - 1].n));
                ctx.lineTo(geo.X(pts[i].e), geo.Y(pts[i].n));
            }
            if (cur) ctx.stroke();
        }
        function marker(ctx, x, y, kind) {
            ctx.lineWidth = 2; ctx.strokeStyle = '#111';
            ctx.fillStyle = kind === 'start' ? '#fff' : '#111';
            ctx.beginPath();
            if (kind === 'start') ctx.arc(x, y, 6, 0, 2 * Math.PI); else ctx.rect(x - 5.5, y - 5.5, 11, 11);
            ctx.fill(); ctx.stroke();
            ctx.font = 'bold 11px system-ui, sans-serif'; ctx.fillStyle = '#111'; ctx.textAlign = 'left'; ctx.textBaseline = 'bottom';
            ctx.fillText(kind === 'start' ? 'Start' : 'End', x + 8, y - 4);
        }
        let hot = null;
        function drawCursor() {
            if (!geo) return;
            const ctx = overlay.getContext('2d');
            const r = window.devicePixelRatio || 1;
            ctx.setTransform(r, 0, 0, r, 0, 0);
            ctx.clearRect(0, 0, geo.w, geo.h);
            if (!hot) return;
            const x = geo.X(hot.e), y = geo.Y(hot.n);
            ctx.lineWidth = 2; ctx.strokeStyle = '#000';
            ctx.beginPath(); ctx.arc(x, y, 7, 0, 2 * Math.PI); ctx.stroke();
            ctx.strokeStyle = '#fff'; ctx.lineWidth = 1;
            ctx.beginPath(); ctx.arc(x, y, 8.5, 0, 2 * Math.PI); ctx.stroke();
        }
        function show(q) {
            hot = q;
            drawCursor();
            readout.textContent = q ? utc(q.t, true) + ' UTC · ' + modeName(q.m) + ' · E ' + fixed(q.e, 2) + ' m · N ' + fixed(q.n, 2) + ' m'
                                    : 'Move over a chart or the track to see a position.';
        }
        cursorListeners.push(t => {
            if (t == null) { show(null); return; }
            const xs = valid.map(q => q.t);
            const i = lowerIndex(xs, t);
            const q = i < 0 ? null : valid[i];
            show(q && t - q.t <= p.gap ? q : null);
        });
        host.addEventListener('mousemove', e => {
            if (drag) return;
            const rect = host.getBoundingClientRect();
            const mx = e.clientX - rect.left, my = e.clientY - rect.top;
            let best = null, bd = 144;
            for (const q of valid) {
                const d = (geo.X(q.e) - mx) ** 2 + (geo.Y(q.n) - my) ** 2;
                if (d < bd) { bd = d; best = q; }
            }
            show(best);
        });
        host.addEventListener('mouseleave', () => show(null));
        let drag = null;
        host.addEventListener('mousedown', e => {
            drag = { x: e.clientX, y: e.clientY, ce: win.ce, cn: win.cn };
            const move = ev => { win.ce = drag.ce - (ev.clientX - drag.x) / geo.scale; win.cn = drag.cn + (ev.clientY - drag.y) / geo.scale; draw(); };
            const up = () => { drag = null; window.removeEventListener('mousemove', move); window.removeEventListener('mouseup', up); };
            window.addEventListener('mousemove', move); window.addEventListener('mouseup', up);
            e.preventDefault();
        });
        host.addEventListener('wheel', e => {
            if (!e.ctrlKey && !e.altKey) return;
            e.preventDefault();
            const rect = host.getBoundingClientRect();
            const me = geo.E(e.clientX - rect.left), mn = geo.N(e.clientY - rect.top);
            const f = e.deltaY < 0 ? 0.7 : 1 / 0.7;
            win.span = Math.min(full.span * 4, Math.max(0.5, win.span * f));
            win.ce = me - (me - win.ce) * f; win.cn = mn - (mn - win.cn) * f;
            draw();
        }, { passive: false });
        host.addEventListener('dblclick', () => { win = Object.assign({}, full); draw(); });
        redrawers.push(draw);
        draw();
    }
    function fmtMetres(v, step) {
        const d = step >= 1 ? 0 : Math.min(3, Math.ceil(-Math.log10(step)));
        return fixed(Math.abs(v) < step / 1e6 ? 0 : v, d);
    }

    // ---------------------------------------------------------------- sky plot

    function skyPlot(parent, data) {
        const sky = data.sky;
        const box = card('sky', 'Sky plot', 'azimuth and elevation of the satellites');
        box.dataset.chart = 'sky';
        parent.append(box);
        const sats = sky && Array.isArray(sky.sats) ? sky.sats.filter(s => Array.isArray(s.t) && s.t.length) : [];
        const gap = sky && isNum(sky.gap_s) && sky.gap_s > 0 ? sky.gap_s : Infinity;
        if (sats.length === 0) {
            box.classList.add('empty');
            box.append(el('p', { class: 'nodata', text: 'No satellite azimuth and elevation in this log.' }));
            return;
        }
        const host = el('div', { class: 'canvas-host' });
        const canvas = el('canvas', { class: 'main' }), overlay = el('canvas', { class: 'overlay' });
        host.append(canvas, overlay);
        const systems = SYS_ORDER.filter(sys => sats.some(s => s.sys === sys)).concat(
            [...new Set(sats.map(s => s.sys))].filter(sys => !SYS_ORDER.includes(sys)));
        const readout = el('div', { class: 'readout', text: 'Tracks end at the last position; move over a chart to see the sky at that time.' });
        box.append(host, el('div', { class: 'mini-legend' }, systems.map(sys =>
            el('span', {}, el('i', { class: 'swatch', style: 'background:' + sysColor(sys) }), sys + ' ' + sats.filter(s => s.sys === sys).length))), readout);
        let geo = null;
        function pos(az, el) {
            const r = geo.R * (90 - Math.max(0, Math.min(90, el))) / 90, a = az * Math.PI / 180;
            return [geo.cx + r * Math.sin(a), geo.cy - r * Math.cos(a)];
        }
        function draw(width) {
            const w = Math.max(260, width || host.clientWidth), h = Math.min(w, 480);
            const ctx = setupCanvas(canvas, w, h);
            setupCanvas(overlay, w, h);
            geo = { w, h, cx: w / 2, cy: h / 2, R: Math.min(w, h) / 2 - 22 };
            ctx.clearRect(0, 0, w, h);
            ctx.font = '11px system-ui, sans-serif';
            ctx.lineWidth = 1;
            for (let e = 0; e < 90; e += 15) {
                ctx.strokeStyle = e % 30 === 0 ? '#c5cad0' : '#e3e6ea';
                ctx.setLineDash(e % 30 === 0 ? [] : [3, 3]);
                ctx.beginPath(); ctx.arc(geo.cx, geo.cy, geo.R * (90 - e) / 90, 0, 2 * Math.PI); ctx.stroke();
            }
            ctx.setLineDash([]);
            for (let a = 0; a < 360; a += 30) {
                const [x, y] = pos(a, 0);
                ctx.strokeStyle = '#e3e6ea';
                ctx.beginPath(); ctx.moveTo(geo.cx, geo.cy); ctx.lineTo(x, y); ctx.stroke();
                const [lx, ly] = [geo.cx + (geo.R + 11) * Math.sin(a * Math.PI / 180), geo.cy - (geo.R + 11) * Math.cos(a * Math.PI / 180)];
                ctx.fillStyle = a % 90 === 0 ? '#111' : '#777';
                ctx.textAlign = 'center'; ctx.textBaseline = 'middle';
                ctx.font = (a % 90 === 0 ? 'bold ' : '') + '11px system-ui, sans-serif';
                ctx.fillText({ 0: 'N', 90: 'E', 180: 'S', 270: 'W' }[a] || String(a), lx, ly);
            }
            ctx.font = '10px system-ui, sans-serif'; ctx.fillStyle = '#888'; ctx.textAlign = 'left';
            for (const e of [0, 30, 60]) ctx.fillText(e + '°', geo.cx + 3, geo.cy - geo.R * (90 - e) / 90 + 7);
            for (const s of sats) {
                const col = sysColor(s.sys);
                ctx.strokeStyle = col; ctx.lineWidth = 1.6; ctx.globalAlpha = 0.75;
                ctx.beginPath();
                let prev = null, lastPt = null;
                for (let i = 0; i < s.t.length; i++) {
                    const az = s.az_deg[i], elv = s.el_deg[i];
                    if (!isNum(az) || !isNum(elv) || elv < 0) { prev = null; continue; }
                    const [x, y] = pos(az, elv);
                    if (prev !== null && s.t[i] - prev <= gap) ctx.lineTo(x, y); else ctx.moveTo(x, y);
                    prev = s.t[i]; lastPt = [x, y];
                }
                ctx.stroke(); ctx.globalAlpha = 1;
                if (lastPt) satDot(ctx, lastPt, col, satId(s.sys, s.sv), false);
            }
            drawCursor();
        }
        function satDot(ctx, [x, y], col, label, strong) {
            ctx.fillStyle = col; ctx.strokeStyle = '#fff'; ctx.lineWidth = 1;
            ctx.beginPath(); ctx.arc(x, y, strong ? 5 : 3.5, 0, 2 * Math.PI); ctx.fill(); ctx.stroke();
            ctx.font = (strong ? 'bold ' : '') + '10px system-ui, sans-serif';
            ctx.fillStyle = '#222'; ctx.textAlign = 'left'; ctx.textBaseline = 'middle';
            ctx.fillText(label, x + 6, y);
        }
        let at = null;
        function drawCursor() {
            const ctx = overlay.getContext('2d');
            const r = window.devicePixelRatio || 1;
            ctx.setTransform(r, 0, 0, r, 0, 0);
            ctx.clearRect(0, 0, geo.w, geo.h);
            if (at == null) return;
            let n = 0;
            for (const s of sats) {
                const i = lowerIndex(s.t, at);
                if (i < 0 || at - s.t[i] > gap || !isNum(s.az_deg[i]) || !isNum(s.el_deg[i]) || s.el_deg[i] < 0) continue;
                satDot(ctx, pos(s.az_deg[i], s.el_deg[i]), sysColor(s.sys), satId(s.sys, s.sv), true);
                n++;
            }
            readout.textContent = utc(at, false) + ' UTC · ' + n + ' satellites with a position';
        }
        cursorListeners.push(t => { at = t; if (geo) drawCursor(); if (t == null) readout.textContent = 'Tracks end at the last position; move over a chart to see the sky at that time.'; });
        redrawers.push(draw);
        draw();
    }
    function sysColor(sys) { return (SYS[sys] && SYS[sys].color) || '#777'; }

    // ---------------------------------------------------------------- fix-mode band

    function modeBand(parent, nav) {
        const p = nav && nav.series ? prepare(nav, [nav.series.mode, nav.series.hdg_mode]) : null;
        const box = el('div', { class: 'band-wrap' });
        box.dataset.chart = 'mode-band';
        parent.append(box);
        if (!p || !hasData(p.cols[0])) {
            box.append(el('p', { class: 'nodata', text: 'No position mode in this log.' }));
            return;
        }
        const withHeading = hasData(p.cols[1]);
        const rows = withHeading ? 2 : 1;
        const host = el('div', { class: 'plot' });
        box.append(host);
        const spec = {
            id: 'mode-band', height: 40 + 16 * rows, legend: true,
            y: { label: '', range: [0, rows], splits: () => [], values: () => [] },
            series: [
                { label: 'Position mode', stroke: 'transparent', paths: () => null, points: { show: false }, value: (u, v) => modeName(v) },
            ].concat(withHeading ? [{ label: 'Heading mode', stroke: 'transparent', paths: () => null, points: { show: false }, value: (u, v) => modeName(v) }] : []),
            draw: u => {
                const ctx = u.ctx, { left, top, width, height } = u.bbox;
                const rh = height / rows, px = Math.max(1, devicePixelRatio || 1);
                ctx.save();
                ctx.font = Math.round(10 * px) + 'px system-ui, sans-serif';
                ctx.fillStyle = '#5f6770'; ctx.textAlign = 'right'; ctx.textBaseline = 'middle';
                ['position', 'heading'].slice(0, rows).forEach((name, r) => ctx.fillText(name, left - 6 * px, top + (r + 0.5) * rh));
                ctx.beginPath(); ctx.rect(left, top, width, height); ctx.clip();
                for (let r = 0; r < rows; r++) {
                    const ys = p.cols[r];
                    // one rectangle per run of one mode, on whole pixels, so that runs never show seams
                    let runMode = null, runStart = 0, runEnd = 0;
                    const flush = () => {
                        if (runMode === null) return;
                        const x0 = Math.round(runStart), x1 = Math.max(Math.round(runEnd), x0 + px);
                        if (x1 >= left && x0 <= left + width) {
                            ctx.fillStyle = modeColor(runMode);
                            ctx.fillRect(x0, Math.round(top + r * rh + px), x1 - x0, Math.round(rh - 2 * px));
                        }
                        runMode = null;
                    };
                    for (let i = 0; i < p.x.length; i++) {
                        const m = ys[i];
                        if (m === null) { flush(); continue; }
                        const x0 = u.valToPos(p.x[i], 'x', true);
                        const joined = i + 1 < p.x.length && !p.brk[i + 1] && p.x[i + 1] - p.x[i] <= p.gap;
                        const x1 = joined ? u.valToPos(p.x[i + 1], 'x', true) : x0 + px;
                        if (m !== runMode || x0 - runEnd > 0.5) { flush(); runMode = m; runStart = x0; }
                        runEnd = x1;
                        if (!joined) flush();
                    }
                    flush();
                }
                ctx.restore();
            },
        };
        const opts = timeOpts(spec, chartWidth(host));
        opts.axes[1].label = '';
        opts.cursor.points = { show: false };
        mountChart(spec.id, opts, [p.x, p.cols[0]].concat(withHeading ? [p.cols[1]] : []), host);
    }

    // ---------------------------------------------------------------- sections

    function navCharts(parent, data) {
        const p = prepareGroup(data.nav);
        const c = k => (p && p.col[k]) || [];
        const x = p ? p.x : [];
        const d = (...keys) => (p ? [x].concat(keys.map(c)) : null);
        const note = p && p.bucket > 0 ? 'min/max per ' + spanText(p.bucket) : null;
        const defs = [
            { id: 'altitude', title: 'Altitude above the ellipsoid', empty: 'No altitude in this log.', keys: ['alt_m'],
              y: { label: 'm' }, series: [line('Altitude', PALETTE[0], 'm', 3)] },
            { id: 'speed', title: 'Speed and course', empty: 'No speed or course in this log.', keys: ['speed_mps', 'vvel_mps', 'course_deg'],
              y: { label: 'm/s' }, y2: Object.assign({ label: 'course °' }, angleAxis),
              series: [line('Speed', PALETTE[0], 'm/s', 3), line('Vertical', PALETTE[2], 'm/s', 3, { width: 1 }),
                       dots('Course', PALETTE[1], '°', 1, { scale: 'y2' })] },
            { id: 'heading', title: 'Heading and yaw', empty: 'No heading or yaw in this log.', keys: ['heading_deg', 'yaw_deg'],
              y: Object.assign({ label: '°' }, angleAxis),
              series: [dots('Heading', PALETTE[0], '°', 2), dots('Yaw', PALETTE[1], '°', 2)] },
            { id: 'attitude', title: 'Roll and pitch', empty: 'No roll or pitch in this log.', keys: ['roll_deg', 'pitch_deg'],
              y: { label: '°' }, series: [line('Roll', PALETTE[3], '°', 2), line('Pitch', PALETTE[4], '°', 2)] },
            { id: 'satellites', title: 'Satellites', empty: 'No satellite counts in this log.', keys: ['svs_tracked', 'svs_used'],
              y: { label: 'count' }, series: [steps('Tracked', PALETTE[0], ''), steps('Used', PALETTE[2], '')] },
            { id: 'dop', title: 'Dilution of precision', empty: 'No DOPs in this log.', keys: ['pdop', 'hdop'],
              y: { label: 'DOP' }, series: [line('PDOP', PALETTE[0], '', 2), line('HDOP', PALETTE[1], '', 2)] },
            { id: 'error', title: 'Estimated position error', empty: 'No EHPE or EVPE in this log.', keys: ['ehpe_m', 'evpe_m'],
              y: { label: 'm' }, series: [line('EHPE', PALETTE[0], 'm', 3), line('EVPE', PALETTE[1], 'm', 3)] },
            { id: 'corr-age', title: 'Corrections age', empty: 'No corrections age in this log.', keys: ['corr_age_s'],
              y: { label: 's' }, series: [line('Age', PALETTE[4], 's', 1)] },
            { id: 'baseline', title: 'RTK baseline length', empty: 'No RTK baseline in this log.', keys: ['baseline_2d_m', 'baseline_3d_m'],
              y: { label: 'm' }, series: [line('Horizontal', PALETTE[0], 'm', 3), line('3-D', PALETTE[1], 'm', 3)] },
        ];
        for (const def of defs) {
            // series without data are left out, so that the legend names only what is drawn
            const keep = def.keys.map((k, i) => (hasData(c(k)) ? i : -1)).filter(i => i >= 0);
            const spec = Object.assign({}, def, { note, series: keep.map(i => def.series[i]) });
            if (def.y2 && !keep.some(i => def.series[i].scale === 'y2')) delete spec.y2;
            if (def.y2 && keep.every(i => def.series[i].scale === 'y2')) {
                spec.series = spec.series.map(s => Object.assign({}, s, { scale: 'y' }));
                spec.y = def.y2; delete spec.y2;
            }
            timeChart(parent, spec, keep.length ? [x].concat(keep.map(i => c(def.keys[i]))) : d());
        }
    }

    function cn0Charts(parent, data) {
        const cn0 = data.cn0;
        const signals = cn0 && Array.isArray(cn0.signals) ? cn0.signals.filter(s => Array.isArray(s.v) && s.v.some(isNum)) : [];
        if (signals.length === 0) {
            const box = card('chart empty', 'C/N0', null, el('p', { class: 'nodata', text: 'No signal tracking in this log.' }));
            box.dataset.chart = 'cn0';
            parent.append(box);
            return;
        }
        const p = prepare(cn0, signals.map(s => s.v));
        const note = p.bucket > 0 ? 'min/max per ' + spanText(p.bucket) : null;
        const groups = new Map();
        signals.forEach((s, i) => {
            const key = s.sys + ' ' + s.band;
            if (!groups.has(key)) groups.set(key, { sys: s.sys, band: s.band, idx: [] });
            groups.get(key).idx.push(i);
        });
        const rank = g => { const r = SYS_ORDER.indexOf(g.sys); return r < 0 ? 99 : r; };
        const ordered = [...groups.values()].sort((a, b) => rank(a) - rank(b) || String(a.band).localeCompare(String(b.band)));
        // a constellation with one band keeps its own row in the two-column layout, unless none has two
        const multiBand = ordered.some((g, k) => k > 0 && ordered[k - 1].sys === g.sys);
        ordered.forEach((g, k) => {
            if (multiBand && k > 0 && ordered[k - 1].sys !== g.sys && ordered.slice(0, k).filter(o => o.sys === ordered[k - 1].sys).length % 2) {
                parent.append(el('div', { class: 'spacer' }));
            }
            g.idx.sort((a, b) => signals[a].sv - signals[b].sv);
            const n = g.idx.length;
            const colors = g.idx.map((_, k) => distinctColor(k, n));
            const cols = g.idx.map(i => joinShortHoles(p, p.cols[i]));
            const series = g.idx.map((i, k) => line(satId(signals[i].sys, signals[i].sv), colors[k], 'dB-Hz', 1, { width: 1.25 }));
            const id = 'cn0-' + g.sys + '-' + g.band;
            const box = card('chart cn0', 'C/N0 ' + g.sys + ' ' + g.band, (note ? note + ' · ' : '') + n + ' satellites');
            box.dataset.chart = id;
            parent.append(box);
            const chips = el('div', { class: 'chips' });
            const host = el('div', { class: 'plot' });
            box.append(chips, host);
            const spec = { id, height: 210, legend: false, focus: true, y: { label: 'dB-Hz' }, series };
            const u = mountChart(id, timeOpts(spec, chartWidth(host)), [p.x].concat(cols), host);
            satChips(u, chips, g.idx.map(i => satId(signals[i].sys, signals[i].sv)), colors, cols);
        });
    }
    // Hues around the circle by the golden angle, in two lightness steps: neighbours never look alike.
    function distinctColor(k, n) {
        if (n <= PALETTE.length - 1) return PALETTE[k];
        const hue = (k * 137.508) % 360;
        const light = k % 2 ? 34 : 48;
        return 'hsl(' + hue.toFixed(1) + ',72%,' + light + '%)';
    }
    // The chips name every satellite and show its value under the cursor. Hover one to bring its line
    // forward; click to see it alone (click again for all); Shift+click to hide or show one.
    function satChips(u, host, names, colors, cols) {
        let isolated = -1;
        const chips = names.map((name, k) => {
            const val = el('span', { class: 'chip-val' });
            const chip = el('button', { type: 'button', class: 'chip', title: name + ': hover to highlight, click to isolate, Shift+click to hide' },
                el('i', { class: 'swatch', style: 'background:' + colors[k] }), name, val);
            chip.addEventListener('mouseenter', () => u.setSeries(k + 1, { focus: true }));
            chip.addEventListener('mouseleave', () => u.setSeries(null, { focus: false }));
            chip.addEventListener('click', e => {
                if (e.shiftKey) {
                    isolated = -1;
                    u.setSeries(k + 1, { show: !u.series[k + 1].show });
                } else if (isolated === k) {
                    isolated = -1;
                    names.forEach((_, j) => u.setSeries(j + 1, { show: true }));
                } else {
                    isolated = k;
                    names.forEach((_, j) => u.setSeries(j + 1, { show: j === k }));
                }
                chips.forEach((c, j) => c.chip.classList.toggle('off', !u.series[j + 1].show));
            });
            host.append(chip);
            return { chip, val };
        });
        const stamp = el('span', { class: 'chip-time' });
        host.prepend(stamp);
        u.hooks.setCursor = (u.hooks.setCursor || []).concat([uu => {
            const i = uu.cursor.idx;
            stamp.textContent = i == null ? '' : utcTime(uu.data[0][i]);
            chips.forEach((c, k) => {
                const v = i == null ? null : cols[k][i];
                c.val.textContent = v == null ? '' : fixed(v, 1);
            });
        }]);
    }

    function insCharts(parent, data) {
        const p = prepareGroup(data.ins);
        if (!p || !Object.values(p.col).some(hasData)) {
            const box = card('chart empty', 'Inertial sensors', null, el('p', { class: 'nodata', text: 'No inertial data in this log.' }));
            box.dataset.chart = 'ins';
            parent.append(box);
            return;
        }
        const c = k => p.col[k] || [];
        const note = p.bucket > 0 ? 'min/max per ' + spanText(p.bucket) : null;
        const xyz = (id, title, what, pre, unit, dec) => ({
            id, title, note, empty: 'No ' + what + ' in this log.', keys: [pre + '_x_' + unit, pre + '_y_' + unit, pre + '_z_' + unit],
            y: { label: { g: 'g', dps: '°/s', mt: 'mT' }[unit] },
            series: ['X', 'Y', 'Z'].map((a, i) => line(a, PALETTE[[3, 2, 0][i]], { g: 'g', dps: '°/s', mt: 'mT' }[unit], dec)),
        });
        const defs = [
            xyz('acc', 'Acceleration', 'acceleration', 'acc', 'g', 5),
            xyz('gyr', 'Angular rate', 'angular rate', 'gyr', 'dps', 5),
            xyz('mag', 'Magnetic field', 'magnetic field', 'mag', 'mt', 3),
            { id: 'imu-temp', title: 'IMU temperature', note, empty: 'No IMU temperature in this log.', keys: ['temp_c'],
              y: { label: '°C' }, series: [line('Temperature', PALETTE[1], '°C', 3)] },
        ];
        for (const def of defs) timeChart(parent, def, [p.x].concat(def.keys.map(c)));
    }

    function messageTable(parent, data) {
        const msgs = Array.isArray(data.messages) ? data.messages : [];
        const box = card('messages', 'Messages', msgs.length + ' types');
        box.dataset.chart = 'messages';
        parent.append(box);
        if (msgs.length === 0) {
            box.classList.add('empty');
            box.append(el('p', { class: 'nodata', text: 'No message in this log.' }));
            return;
        }
        const s = data.summary || {};
        let countSum = 0;
        for (const m of msgs) countSum += m.count;
        const valid = s.bytes_valid || 0;
        const cols = [
            { key: 'type', label: 'Type', num: true }, { key: 'name', label: 'Name' },
            { key: 'count', label: 'Count', num: true }, { key: 'count_pct', label: 'Count %', num: true },
            { key: 'bytes', label: 'Bytes', num: true }, { key: 'bytes_pct', label: 'Bytes %', num: true },
        ];
        const rows = msgs.map(m => ({
            type: m.type, name: m.name, count: m.count, bytes: m.bytes,
            count_pct: countSum > 0 ? m.count * 100.0 / countSum : 0, bytes_pct: valid > 0 ? m.bytes * 100.0 / valid : 0,
        }));
        const text = (r, k) => (k === 'count_pct' || k === 'bytes_pct' ? fixed(r[k], 1) : String(r[k]));
        const table = sortableTable(cols, rows, text, 'type');
        table.tFoot.append(el('tr', {}, el('td', {}, 'Total'), el('td'), el('td', { class: 'num', text: String(countSum) }),
                              el('td'), el('td', { class: 'num', text: String(valid) }), el('td')));
        box.append(table);
    }

    // A table whose column heads sort it.
    function sortableTable(cols, rows, text, initial) {
        const body = el('tbody');
        const head = sortableHead(cols, initial, () => fill());
        const fill = () => body.replaceChildren(...head.sort(rows.slice()).map(r =>
            el('tr', {}, cols.map(c => el('td', { class: c.num ? 'num' : null, text: text(r, c.key) })))));
        const table = el('table', { class: 'sortable' }, el('thead', {}, head.row), body, el('tfoot'));
        fill();
        return table;
    }

    // ---------------------------------------------------------------- page

    // Paper is narrower than most screens: before printing, every chart is drawn at the width of the
    // printed page (the trajectory and the sky plot side by side), and at the screen's again after.
    const redrawers = [];
    function resizeAll(width) {
        for (const c of charts) c.u.setSize({ width: width || chartWidth(c.host), height: c.height });
        for (const f of redrawers) f(width ? Math.floor(width / 2) - 12 : 0);
    }

    function timeBounds(data) {
        let min = Infinity, max = -Infinity;
        const take = ts => { if (Array.isArray(ts)) for (const t of ts) if (isNum(t)) { if (t < min) min = t; if (t > max) max = t; } };
        for (const g of [data.nav, data.cn0, data.ins]) if (g) take(g.t);
        if (!(max > min)) {
            if (min === max && isNum(min)) return [min - 1, max + 1];
            return null;
        }
        return [min, max];
    }

    function render(data) {
        const root = document.getElementById('page');
        if (data.format !== 'navdigest-page' || !(data.version >= 1)) throw new Error('not a navdigest page data object');
        if (data.version > SUPPORTED_VERSION) console.warn('navdigest page: data version ' + data.version + ' is newer than this page (' + SUPPORTED_VERSION + ')');
        const bounds = timeBounds(data);
        view.none = bounds === null;
        view.full = bounds || [0, 1];
        view.min = view.full[0]; view.max = view.full[1];

        root.append(header(data));
        if (data.decimated) {
            root.append(el('p', { class: 'notice', 'data-field': 'decimated' },
                'Long log: the charts hold, per time bucket, the lowest and the highest value of each quantity (the bucket width is ' +
                'given above each chart). Every extreme is there, single epochs are not.'));
        }
        const overview = el('div', { class: 'overview' });
        root.append(section('overview', 'Track and sky', overview));
        trajectory(overview, data);
        skyPlot(overview, data);

        const tools = el('div', { class: 'toolbar' },
            el('button', { type: 'button', onclick: resetRange }, 'Full range'),
            el('button', { type: 'button', onclick: () => zoomAround((view.min + view.max) / 2, 2) }, 'Zoom out'),
            rangeLabel = el('span', { class: 'range' }),
            el('span', { class: 'hint', text: 'Drag: zoom · Shift+drag: pan · Ctrl+wheel: zoom · Double-click: full range · times in UTC' }));
        const series = el('div', { class: 'series' });
        const band = el('div', { class: 'band' });
        root.append(section('time', 'Time series', tools, series, band));
        navCharts(series, data);
        modeBand(band, data.nav);
        updateRangeLabel();

        const cn0 = el('div', { class: 'series two' });
        root.append(section('cn0', 'Signal strength (C/N0)', cn0));
        cn0Charts(cn0, data);

        const ins = el('div', { class: 'series two' });
        root.append(section('ins', 'Inertial sensors', ins));
        insCharts(ins, data);

        const msgs = el('div', {});
        root.append(section('messages', 'Messages', msgs));
        messageTable(msgs, data);

        root.append(el('footer', {}, (data.generator || 'navdigest') + ' · page data version ' + data.version +
            ' · self-contained page, charts drawn with uPlot · print it from the browser for a paper copy'));

        let timer = 0;
        window.addEventListener('resize', () => { clearTimeout(timer); timer = setTimeout(() => resizeAll(), 150); });
        window.addEventListener('beforeprint', () => resizeAll(PRINT_WIDTH));
        window.addEventListener('afterprint', () => resizeAll());

        window.navdigestPage = {
            charts: charts.map(c => ({ id: c.id, u: c.u })),
            view, setRange, resetRange,
        };
    }

    try {
        const node = document.getElementById('navdigest-data');
        render(JSON.parse(node.textContent));
    } catch (err) {
        console.error('navdigest page: ' + (err && err.stack || err));
        document.getElementById('page').append(el('p', { class: 'fatal', text: 'This page could not be drawn: ' + err }));
    }
    document.body.dataset.ready = '1';
})();
