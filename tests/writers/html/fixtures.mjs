// Hand-made page data for the browser tests, in the form the program's page writer produces
// (src/writers/html/DATA.md). Each fixture also says what its page must show: the header texts,
// which charts are drawn and which say that the log has no such data.
import { Decimator } from './decimate.mjs';

const GPS_EPOCH_UNIX = 315964800;
const LEAP_S = 18;
const WEEK_S = 604800;

function gps(tUtc) {
    const g = tUtc - GPS_EPOCH_UNIX + LEAP_S;
    const week = Math.floor(g / WEEK_S);
    return { week, tow_s: Math.round((g - week * WEEK_S) * 1000) / 1000 };
}
function ms(t) { return Math.round(t * 1000) / 1000; }
function r(v, d) { const f = 10 ** d; return Math.round(v * f) / f; }
// A small deterministic generator, so that every run draws the same page.
function random(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6D2B79F5) >>> 0;
        let t = Math.imul(a ^ (a >>> 15), 1 | a);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const RECEIVER = {
    name: 'QX-500 rev C', product: 'QX-500', serial: 'QX5-00417',
    firmware: '4.2.1', firmware_date: '2026-01-20', firmware_id: 'pfwp-8c1e2a',
};

const BANDS = { GPS: ['L1', 'L2'], GLONASS: ['G1', 'G2'], Galileo: ['E1', 'E2'], BeiDou: ['B1', 'B2'], SBAS: ['L1'] };

// A drive along a closed loop: speed and turn rate vary smoothly, the vehicle stops at both ends.
function driveAt(seconds, rate, rnd) {
    const out = [];
    let e = 0, n = 0, course = 70;
    const dt = 1 / rate;
    for (let i = 0; i < seconds * rate; i++) {
        const s = i * dt;
        const cruise = 14 - 5 * Math.max(0, Math.sin((s - 30) / 14));
        const speed = s < 10 ? 0 : s < 30 ? (s - 10) * 0.7 : s > seconds - 12 ? Math.max(0, Math.min(cruise, (seconds - s - 2) * 1.4)) : cruise;
        const turn = speed > 0.5 ? 9 * Math.sin(s / 23) + 6 * Math.sin(s / 9) : 0;
        course = (course + turn * dt + 360) % 360;
        e += speed * Math.sin(course * Math.PI / 180) * dt;
        n += speed * Math.cos(course * Math.PI / 180) * dt;
        const alt = 312 + 6 * Math.sin(n / 260) + 2 * Math.cos(e / 170);
        out.push({ s, e, n, alt, speed, course, vvel: speed * 0.01 * Math.cos(n / 260) + (rnd() - 0.5) * 0.05 });
    }
    return out;
}

function navValues(p, mode, rnd, withRtk) {
    const fix = mode !== 0;
    const rtk = mode === 3 || mode === 4;
    const corr = mode === 2 || rtk;
    const sigma = { 1: 2.6, 6: 1.4, 2: 0.6, 3: 0.25, 4: 0.015, 5: 4.5 }[mode] || 0;
    const baseE = -1520, baseN = 840;
    const b2 = Math.hypot(p.e - baseE, p.n - baseN);
    return {
        mode,
        hdg_mode: withRtk ? (mode === 4 ? 4 : mode === 3 ? 3 : 0) : null,
        alt_m: fix ? r(p.alt + (rnd() - 0.5) * sigma, 3) : null,
        speed_mps: fix ? r(p.speed + (rnd() - 0.5) * 0.04, 3) : null,
        vvel_mps: fix ? r(p.vvel, 3) : null,
        course_deg: fix && p.speed > 0.5 ? r(p.course, 2) : null,
        heading_deg: withRtk && rtk ? r((p.course + 1.2 + 360) % 360, 2) : null,
        yaw_deg: withRtk ? r((p.course + 0.8 + 360) % 360, 2) : null,
        roll_deg: withRtk ? r(1.5 * Math.sin(p.s / 7) + (rnd() - 0.5) * 0.2, 2) : null,
        pitch_deg: withRtk ? r(0.8 * Math.sin(p.s / 11) + (rnd() - 0.5) * 0.2, 2) : null,
        svs_tracked: 26 + Math.round(3 * Math.sin(p.s / 40)),
        svs_used: fix ? 17 + Math.round(3 * Math.sin(p.s / 31)) : 0,
        pdop: fix ? r(1.55 + 0.3 * Math.sin(p.s / 50), 2) : null,
        hdop: fix ? r(0.85 + 0.15 * Math.sin(p.s / 50), 2) : null,
        ehpe_m: fix ? r(sigma * (1 + 0.2 * Math.sin(p.s / 5)), 3) : null,
        evpe_m: fix ? r(sigma * 1.6 * (1 + 0.2 * Math.cos(p.s / 5)), 3) : null,
        corr_age_s: withRtk && corr ? r(0.6 + (p.s % 10) + (p.s > 150 && p.s < 175 ? (p.s - 150) * 0.8 : 0), 1) : null,
        baseline_2d_m: withRtk && rtk ? r(b2, 3) : null,
        baseline_3d_m: withRtk && rtk ? r(Math.hypot(b2, p.alt - 305), 3) : null,
    };
}

const SATS = {
    GPS: [2, 5, 7, 9, 13, 15, 18, 20, 24, 29, 30],
    GLONASS: [1, 2, 8, 9, 14],
    Galileo: [3, 5, 11, 19, 24, 27, 33, 36],
    BeiDou: [6, 9, 14, 19, 22, 28, 37, 41],
    SBAS: [123, 127, 131, 136],
};

function satellites(systems) {
    const list = [];
    let k = 0;
    for (const sys of systems) {
        for (const sv of SATS[sys]) {
            k++;
            list.push({ sys, sv, az0: (k * 73) % 360, el0: 8 + (k * 37) % 78, rate: ((k % 5) - 2) * 0.004 });
        }
    }
    return list;
}
function skyAt(sat, s) {
    return { az: ((sat.az0 + s * 0.008 * (sat.sv % 2 ? 1 : -1)) % 360 + 360) % 360, el: Math.min(89, Math.max(-2, sat.el0 + sat.rate * s)) };
}
function cn0At(sat, band, s, rnd) {
    const { el } = skyAt(sat, s);
    if (el < 0) return null;
    const base = 30 + 18 * Math.sin(Math.max(el, 1) * Math.PI / 180) - (band.endsWith('2') ? 4 : 0);
    const fade = 1.8 * Math.sin(s / (17 + sat.sv % 7) + sat.sv);  // multipath and foliage, slow
    return r(base + fade + (rnd() - 0.5) * 0.8, 1);
}

function cn0Group(sats, times, rnd, gapS, bandsOf = BANDS, dropout = () => false) {
    const signals = [];
    for (const sat of sats) for (const band of bandsOf[sat.sys]) {
        if (sat.sys === 'GLONASS' && band === 'G2' && sat.sv > 8) continue;
        if (sat.sys === 'BeiDou' && band === 'B2' && sat.sv > 30) continue;
        signals.push({ sys: sat.sys, sv: sat.sv, band, v: times.map(t => (t.s === null || dropout(sat, t.s) ? null : cn0At(sat, band, t.s, rnd))) });
    }
    return { t: times.map(t => t.t), bucket_s: 0, gap_s: gapS, signals };
}

function skyGroup(sats, times, gapS) {
    return {
        gap_s: gapS,
        sats: sats.filter(s => s.sys !== 'SBAS').map(sat => ({
            sys: sat.sys, sv: sat.sv, t: times.map(t => t.t),
            az_deg: times.map(t => r(skyAt(sat, t.s).az, 0)), el_deg: times.map(t => r(skyAt(sat, t.s).el, 0)),
        })),
    };
}

function insGroup(times, rnd, gapS) {
    const series = {};
    for (const k of ['temp_c', 'acc_x_g', 'acc_y_g', 'acc_z_g', 'gyr_x_dps', 'gyr_y_dps', 'gyr_z_dps', 'mag_x_mt', 'mag_y_mt', 'mag_z_mt']) series[k] = [];
    for (const { s } of times) {
        const put = (k, v, d) => series[k].push(s === null ? null : r(v, d));
        put('temp_c', 38.2 + s / 400, 3);
        put('acc_x_g', 0.08 * Math.sin(s / 6) + (rnd() - 0.5) * 0.02, 5);
        put('acc_y_g', 0.12 * Math.sin(s / 23) + (rnd() - 0.5) * 0.02, 5);
        put('acc_z_g', -1 + (rnd() - 0.5) * 0.03, 5);
        put('gyr_x_dps', (rnd() - 0.5) * 0.8, 5);
        put('gyr_y_dps', (rnd() - 0.5) * 0.8, 5);
        put('gyr_z_dps', 9 * Math.sin(s / 23) + 6 * Math.sin(s / 9) + (rnd() - 0.5), 5);
        put('mag_x_mt', 0.021 + 0.004 * Math.sin(s / 30), 3);
        put('mag_y_mt', 0.003 + 0.004 * Math.cos(s / 30), 3);
        put('mag_z_mt', -0.043, 3);
    }
    return { t: times.map(t => t.t), bucket_s: 0, gap_s: gapS, series };
}

function groupOf(rows, gapS) {
    const keys = Object.keys(rows.find(x => x.values).values);
    const series = Object.fromEntries(keys.map(k => [k, rows.map(x => (x.values ? x.values[k] : null))]));
    return { t: rows.map(x => x.t), bucket_s: 0, gap_s: gapS, series };
}

function messages(epochs, extra) {
    const table = [
        [65, 'TRK STATE', 1, 186], [72, 'BASE POS ECEF', 0.01, 32], [97, 'MEAS STATE', 1, 180], [151, 'SV AZ EL', 0.2, 136],
        [165, 'SETTINGS READ RESP', 0.005, 48], [258, 'GPS TIME', 1, 19], [259, 'UTC TIME', 1, 24], [520, 'DOPS', 1, 23],
        [522, 'POS LLA', 1, 42], [524, 'BASELINE NED', 1, 30], [526, 'VEL NED', 1, 30], [527, 'BASELINE HDG', 1, 32],
        [528, 'CORR AGE', 1, 10], [545, 'ORIENT EULER', 1, 37], [2304, 'IMU RAW', 2, 25], [2305, 'IMU AUX', 0.1, 12],
        [2306, 'MAG RAW', 0.5, 19], [65283, 'INS STATUS', 0.2, 12], [65535, 'HEARTBEAT', 0.2, 12],
    ].concat(extra || []);
    return table.map(([type, name, per, size]) => {
        const count = Math.max(1, Math.round(epochs * per));
        return { type, name, count, bytes: count * size };
    });
}

function nullRowsAtGaps(group, gapS, keysOf) {
    // The writer's own break rows: one null row in the middle of every step longer than gap_s.
    const t = [], cols = keysOf(group).map(() => []);
    const src = keysOf(group).map(k => (Array.isArray(group.series) ? group.series[k].v : group.series[k]));
    for (let i = 0; i < group.t.length; i++) {
        if (i > 0 && group.t[i] - group.t[i - 1] > gapS) {
            t.push(ms((group.t[i] + group.t[i - 1]) / 2));
            cols.forEach(c => c.push(null));
        }
        t.push(group.t[i]);
        cols.forEach((c, k) => c.push(src[k][i]));
    }
    return { t, cols };
}
function withNullRows(group) {
    const keys = Object.keys(group.series);
    const { t, cols } = nullRowsAtGaps(group, group.gap_s, () => keys);
    return Object.assign({}, group, { t, series: Object.fromEntries(keys.map((k, i) => [k, cols[i]])) });
}

// ------------------------------------------------------------------------------------------ fixtures

// A four-minute drive at 5 Hz through every fix mode, with a dual-antenna heading, RTK, inertial
// samples at 10 Hz, tracking of five constellations at 1 Hz (BeiDou above 36, four SBAS satellites,
// one GPS satellite lost for half a minute) and satellite positions every 5 s.
function shortDrive() {
    const rnd = random(7);
    const t0 = Date.UTC(2026, 2, 14, 9, 30, 0) / 1000;
    const rate = 5, seconds = 240;
    const path = driveAt(seconds, rate, rnd);
    const modeAt = s => (s < 20 ? 1 : s < 40 ? 6 : s < 70 ? 2 : s < 100 ? 3 : s < 200 ? 4 : s < 215 ? 5 : s < 220 ? 0 : 4);
    const rows = path.map(p => ({ t: ms(t0 + p.s), values: navValues(p, modeAt(p.s), rnd, true), p }));
    const nav = groupOf(rows, 1.0);
    const track = {
        t: rows.map(x => x.t), bucket_s: 0, gap_s: 1.0,
        origin: { lat_deg: 48.1371234, lon_deg: 11.5754321, alt_m: 312.0 },
        series: {
            e_m: rows.map(x => (x.values.mode ? r(x.p.e, 3) : null)),
            n_m: rows.map(x => (x.values.mode ? r(x.p.n, 3) : null)),
            mode: rows.map(x => x.values.mode),
        },
    };
    const sats = satellites(['GPS', 'GLONASS', 'Galileo', 'BeiDou', 'SBAS']);
    const trkTimes = [];
    for (let s = 0; s < seconds; s++) trkTimes.push({ t: ms(t0 + s), s });
    const cn0 = cn0Group(sats, trkTimes, rnd, 5, BANDS, (sat, s) => sat.sys === 'GPS' && sat.sv === 13 && s >= 100 && s < 130);
    const skyTimes = [];
    for (let s = 0; s < seconds; s += 5) skyTimes.push({ t: ms(t0 + s), s });
    const insTimes = [];
    for (let i = 0; i < seconds * 10; i++) insTimes.push({ t: ms(t0 + i / 10), s: i / 10 });
    const modeEpochs = [25, 100, 150, 150, 600, 75, 100, 0, 0, 0];
    return {
        name: 'short_drive',
        data: {
            format: 'navdigest-page', version: 1, generator: 'navdigest 2.3.6',
            log: { name: 'drive-0314.qbp', title: '' },
            receiver: RECEIVER,
            summary: {
                utc_start: t0, utc_end: ms(t0 + 239.8), gps_start: gps(t0), gps_end: gps(t0 + 239.8),
                duration_s: 239.8, solution_hz: 5, solution_label: '',
                epochs: 1200, expected_epochs: 1200, position_epochs: 1200, mode_epochs: modeEpochs,
                distance_m: 2876.4531, bytes_valid: 1843217, bytes_invalid: 3317, error_events: 7,
            },
            decimated: false,
            nav, track, cn0,
            sky: skyGroup(sats, skyTimes, 30),
            ins: insGroup(insTimes, rnd, 0.5),
            messages: messages(1200),
        },
        expect: {
            header: {
                'log': 'drive-0314.qbp', 'utc-start': '2026-03-14 09:30:00.000', 'utc-end': '2026-03-14 09:33:59.800',
                'duration': '239.800 s', 'duration-sub': '3m 59.8s', 'epochs': '1200',
                'distance': '2876.5 m', 'distance-sub': '2.9 km', 'rate': '5.0 Hz',
                'bytes-valid': '1843217 B', 'bytes-valid-sub': '1.76 MB', 'bytes-invalid': '3317 B',
                'bytes-invalid-sub': '3.24 KB · 7 error events', 'error-rate': '0.180 %',
                'mode-1': '8.33 %', 'mode-6': '8.33 %', 'mode-2': '12.50 %', 'mode-3': '12.50 %', 'mode-4': '50.00 %',
                'mode-5': '6.25 %', 'mode-0': '2.08 %', 'all-fixes': '97.92 %', 'rtk-fixes': '62.50 %',
            },
            drawn: ['altitude', 'speed', 'heading', 'attitude', 'satellites', 'dop', 'error', 'corr-age', 'baseline', 'mode-band',
                    'cn0-GPS-L1', 'cn0-GPS-L2', 'cn0-GLONASS-G1', 'cn0-GLONASS-G2', 'cn0-Galileo-E1', 'cn0-Galileo-E2',
                    'cn0-BeiDou-B1', 'cn0-BeiDou-B2', 'cn0-SBAS-L1', 'acc', 'gyr', 'mag', 'imu-temp'],
            canvases: ['trajectory', 'sky'],
            empty: [],
            breaks: [{ chart: 'cn0-GPS-L1', series: 'G13', from: t0 + 99, to: t0 + 130 }],
        },
    };
}

// A real-receiver-like log at 10 Hz that stops for 630 s: 90 s, nothing, then 90 s more. The
// writer's null rows mark the gap in the navigation and inertial data; the tracking data have none,
// so the page must find that gap from gap_s alone.
function gapLog() {
    const rnd = random(11);
    const t0 = Date.UTC(2026, 4, 2, 14, 5, 10, 300) / 1000;
    const rate = 10;
    const path = driveAt(180, rate, rnd);
    const at = p => (p.s < 90 ? p.s : p.s + 630);
    const rows = path.map(p => ({ t: ms(t0 + at(p)), values: navValues(p, p.s < 12 ? 3 : 4, rnd, true), p }));
    const nav = withNullRows(groupOf(rows, 0.5));
    const trackRaw = {
        t: rows.map(x => x.t), bucket_s: 0, gap_s: 0.5, origin: { lat_deg: 52.5200066, lon_deg: 13.404954, alt_m: 34.2 },
        series: { e_m: rows.map(x => r(x.p.e, 3)), n_m: rows.map(x => r(x.p.n, 3)), mode: rows.map(x => x.values.mode) },
    };
    const track = withNullRows(trackRaw);
    track.origin = trackRaw.origin;
    const sats = satellites(['GPS', 'Galileo']);
    const trk = [];
    for (let s = 0; s < 180; s++) trk.push({ t: ms(t0 + (s < 90 ? s : s + 630)), s: s < 90 ? s : s + 630 });
    const insTimes = [];
    for (let i = 0; i < 180 * 10; i++) insTimes.push({ t: ms(t0 + (i < 900 ? i / 10 : i / 10 + 630)), s: i / 10 });
    const skyTimes = trk.filter((_, i) => i % 10 === 0);
    return {
        name: 'gap_630s',
        data: {
            format: 'navdigest-page', version: 1, generator: 'navdigest 2.3.6',
            log: { name: 'rx17_gap.qbp', title: 'Bridge test' },
            receiver: Object.assign({}, RECEIVER, { serial: 'QX5-01188', firmware_id: '' }),
            summary: {
                utc_start: t0, utc_end: ms(t0 + 809.9), gps_start: gps(t0), gps_end: gps(t0 + 809.9),
                duration_s: 809.9, solution_hz: 10, solution_label: '',
                epochs: 1800, expected_epochs: 8100, position_epochs: 1800, mode_epochs: [0, 0, 0, 120, 1680, 0, 0, 0, 0, 0],
                distance_m: 2104.96, bytes_valid: 3021504, bytes_invalid: 1152, error_events: 2,
            },
            decimated: false,
            nav, track,
            cn0: cn0Group(sats, trk, rnd, 5),
            sky: skyGroup(sats, skyTimes, 30),
            ins: withNullRows(insGroup(insTimes, rnd, 0.5)),
            messages: messages(1800),
        },
        expect: {
            header: {
                'log': 'Bridge test – rx17_gap.qbp', 'utc-start': '2026-05-02 14:05:10.300', 'utc-end': '2026-05-02 14:18:40.200',
                'duration': '809.900 s', 'duration-sub': '13m 29.9s', 'epochs': '1800', 'distance': '2105.0 m', 'distance-sub': '2.1 km',
                // 1152 B is exactly 1.125 KB: printf rounds the tie to even
                'bytes-invalid': '1152 B', 'bytes-invalid-sub': '1.12 KB · 2 error events', 'error-rate': '0.038 %',
                'mode-4': '20.74 %', 'mode-3': '1.48 %', 'mode-0': '77.78 %', 'rtk-fixes': '22.22 %',
            },
            drawn: ['altitude', 'speed', 'heading', 'attitude', 'satellites', 'dop', 'error', 'corr-age', 'baseline', 'mode-band',
                    'cn0-GPS-L1', 'cn0-GPS-L2', 'cn0-Galileo-E1', 'cn0-Galileo-E2', 'acc', 'gyr', 'mag', 'imu-temp'],
            canvases: ['trajectory', 'sky'],
            empty: [],
            gap: { from: t0 + 89.9, to: t0 + 720 },
        },
    };
}

// Four minutes across the end of GPS week 2399 at 1 Hz: the time of week wraps from 604799 to 0
// while UTC runs on.
function weekRollover() {
    const rnd = random(23);
    const tRoll = GPS_EPOCH_UNIX + 2400 * WEEK_S - LEAP_S;  // 2026-01-03 23:59:42 UTC
    const t0 = tRoll - 120;
    const path = driveAt(240, 1, rnd);
    const rows = path.map(p => ({ t: ms(t0 + p.s), values: navValues(p, p.s < 30 ? 3 : 4, rnd, true), p }));
    const nav = groupOf(rows, 5);
    const track = {
        t: rows.map(x => x.t), bucket_s: 0, gap_s: 5, origin: { lat_deg: 47.3769, lon_deg: 8.5417, alt_m: 408 },
        series: { e_m: rows.map(x => r(x.p.e, 3)), n_m: rows.map(x => r(x.p.n, 3)), mode: rows.map(x => x.values.mode) },
    };
    const sats = satellites(['GPS', 'GLONASS']);
    const trk = rows.map(x => ({ t: x.t, s: x.p.s }));
    return {
        name: 'week_rollover',
        data: {
            format: 'navdigest-page', version: 1, generator: 'navdigest 2.3.6',
            log: { name: 'rollover.qbp.json', title: '' },
            receiver: RECEIVER,
            summary: {
                utc_start: t0, utc_end: t0 + 239, gps_start: gps(t0), gps_end: gps(t0 + 239),
                duration_s: 239, solution_hz: 1, solution_label: '(manual)',
                epochs: 240, expected_epochs: 240, position_epochs: 240, mode_epochs: [0, 0, 0, 30, 210, 0, 0, 0, 0, 0],
                distance_m: 2311.04, bytes_valid: 92112, bytes_invalid: 0, error_events: 0,
            },
            decimated: false,
            nav, track,
            cn0: cn0Group(sats, trk, rnd, 5),
            sky: skyGroup(sats, trk.filter((_, i) => i % 10 === 0), 30),
            ins: null,
            messages: messages(240).filter(m => m.type < 2304),
        },
        expect: {
            header: {
                'utc-start': '2026-01-03 23:57:42.000', 'utc-end': '2026-01-04 00:01:41.000', 'utc-start-sub': 'GPS week 2399, TOW 604680.000 s',
                'utc-end-sub': 'GPS week 2400, TOW 119.000 s', 'duration': '239.000 s', 'rate': '1.0 Hz (manual)',
                'bytes-invalid': '0 B', 'error-rate': '0.000 %', 'mode-4': '87.50 %', 'mode-0': '0.00 %',
            },
            drawn: ['altitude', 'speed', 'heading', 'attitude', 'satellites', 'dop', 'error', 'corr-age', 'baseline', 'mode-band',
                    'cn0-GPS-L1', 'cn0-GPS-L2', 'cn0-GLONASS-G1', 'cn0-GLONASS-G2'],
            canvases: ['trajectory', 'sky'],
            empty: ['ins'],
            span: { from: t0, to: t0 + 239 },
        },
    };
}

// Three hours at 1 Hz from a single-antenna receiver without corrections, IMU or satellite positions,
// with a five-minute outage: long enough to be decimated (min/max per bucket).
function noRtkLong() {
    const rnd = random(31);
    const t0 = Date.UTC(2026, 6, 20, 6, 0, 0) / 1000;
    const seconds = 3 * 3600;
    const outage = [5000, 5300];
    const cap = 2048;
    const nav = new Decimator(['mode', 'alt_m', 'speed_mps', 'vvel_mps', 'course_deg', 'svs_tracked', 'svs_used', 'pdop', 'hdop', 'ehpe_m', 'evpe_m'],
                              { cap, gapS: 5, baseS: 1, categorical: ['mode'] });
    const track = new Decimator(['e_m', 'n_m', 'mode'], { cap, gapS: 5, baseS: 1, kind: 'last' });
    const sats = satellites(['GPS', 'GLONASS', 'SBAS']);
    const signals = [];
    for (const sat of sats) for (const band of ['L1', 'G1'].filter(b => BANDS[sat.sys].includes(b))) signals.push({ sat, band });
    const cn0 = new Decimator(signals.map((_, i) => 's' + i), { cap, gapS: 5, baseS: 1 });
    let e = 0, n = 0, course = 10, modes = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], dist = 0;
    for (let s = 0; s < seconds; s++) {
        if (s >= outage[0] && s < outage[1]) continue;
        const speed = 18 + 8 * Math.sin(s / 400) + (rnd() - 0.5);
        course = (course + 2 * Math.sin(s / 90) + 360) % 360;
        e += speed * Math.sin(course * Math.PI / 180);
        n += speed * Math.cos(course * Math.PI / 180);
        dist += speed;
        const mode = (s % 1200) < 200 ? 6 : 1;
        modes[mode]++;
        const p = { s, e, n, alt: 420 + 60 * Math.sin(s / 1500), speed, course, vvel: 0.1 * Math.cos(s / 1500) };
        const v = navValues(p, mode, rnd, false);
        const t = t0 + s;
        nav.add(t, v);
        track.add(t, { e_m: r(e, 3), n_m: r(n, 3), mode });
        const row = {};
        signals.forEach(({ sat, band }, i) => { row['s' + i] = cn0At(sat, band, s, rnd); });
        cn0.add(t, row);
    }
    const cg = cn0.finish();
    const epochs = seconds - (outage[1] - outage[0]);
    const trackGroup = track.finish();
    trackGroup.origin = { lat_deg: 40.4167754, lon_deg: -3.7037902, alt_m: 667.0 };
    return {
        name: 'no_rtk_ins_sky',
        data: {
            format: 'navdigest-page', version: 1, generator: 'navdigest 2.3.6',
            log: { name: 'highway_sps.qbp', title: '' },
            receiver: { name: '', product: 'QX-100', serial: 'QX1-20931', firmware: '3.9.0', firmware_date: '', firmware_id: '' },
            summary: {
                utc_start: t0, utc_end: t0 + seconds - 1, gps_start: gps(t0), gps_end: gps(t0 + seconds - 1),
                duration_s: seconds - 1, solution_hz: 10, solution_label: '(default)',
                epochs, expected_epochs: 107991, position_epochs: epochs, mode_epochs: modes,
                distance_m: r(dist, 4), bytes_valid: 41877031, bytes_invalid: 0, error_events: 0,
            },
            decimated: true,
            nav: nav.finish(), track: trackGroup,
            cn0: { t: cg.t, bucket_s: cg.bucket_s, gap_s: cg.gap_s, signals: signals.map(({ sat, band }, i) => ({ sys: sat.sys, sv: sat.sv, band, v: cg.series['s' + i] })) },
            sky: null, ins: null,
            messages: messages(epochs).filter(m => ![72, 151, 524, 527, 528, 545, 2304, 2305, 2306].includes(m.type)),
        },
        expect: {
            header: {
                'duration': '10799.000 s', 'duration-sub': '2h 59m 59.0s', 'rate': '10.0 Hz (default)',
                'bytes-valid-sub': '39.94 MB', 'mode-3': '0.00 %', 'mode-4': '0.00 %', 'rtk-fixes': '0.00 %',
            },
            drawn: ['altitude', 'speed', 'satellites', 'dop', 'error', 'mode-band', 'cn0-GPS-L1', 'cn0-GLONASS-G1', 'cn0-SBAS-L1'],
            canvases: ['trajectory'],
            empty: ['heading', 'attitude', 'corr-age', 'baseline', 'ins', 'sky'],
            gap: { from: t0 + 4999, to: t0 + 5300 },
            decimated: true,
        },
    };
}

// A log of a few junk bytes: no epoch, no message. Every chart says so; nothing fails.
function emptyLog() {
    return {
        name: 'empty_log',
        data: {
            format: 'navdigest-page', version: 1, generator: 'navdigest 2.3.6',
            log: { name: 'junk.qbp', title: '' },
            receiver: { name: '', product: '', serial: '', firmware: '', firmware_date: '', firmware_id: '' },
            summary: {
                utc_start: null, utc_end: null, gps_start: null, gps_end: null, duration_s: 0, solution_hz: 10, solution_label: '(default)',
                epochs: 0, expected_epochs: 0, position_epochs: 0, mode_epochs: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
                distance_m: 0, bytes_valid: 0, bytes_invalid: 37, error_events: 1,
            },
            decimated: false,
            nav: { t: [], bucket_s: 0, gap_s: 0.5, series: {} }, track: null, cn0: null, sky: null, ins: null,
            messages: [],
        },
        expect: {
            header: { 'utc-start': '—', 'duration': '0.000 s', 'epochs': '0', 'distance': '0.0 m', 'bytes-invalid': '37 B', 'error-rate': '100.000 %' },
            drawn: [],
            canvases: [],
            empty: ['altitude', 'speed', 'heading', 'attitude', 'satellites', 'dop', 'error', 'corr-age', 'baseline', 'mode-band',
                    'trajectory', 'sky', 'cn0', 'ins', 'messages'],
        },
    };
}

export const FIXTURES = { short_drive: shortDrive, gap_630s: gapLog, week_rollover: weekRollover, no_rtk_ins_sky: noRtkLong, empty_log: emptyLog };

// The index of a batch of the four logs above, one row per page.
export function indexData() {
    const rows = Object.entries(FIXTURES).map(([name, make]) => {
        const d = make().data;
        return { page: name + '.html', log: d.log, receiver: d.receiver, summary: d.summary, decimated: d.decimated };
    });
    return { format: 'navdigest-index', version: 1, generator: 'navdigest 2.3.6', logs: rows };
}
