// Streaming decimation of one group of the page data (DATA.md, "Decimation"): the reference the
// program's page writer follows, used here to build the long fixture.
//
// Rows arrive one by one in time order. Up to `cap` rows are kept exactly. Past that, rows fall into
// buckets of a width w (a power of two times the base interval, aligned on the first row's time); each
// bucket keeps its first and last time and, per column, the minimum and the maximum and which came
// first. When the buckets outnumber `cap`, w doubles and neighbouring buckets merge pairwise. Memory
// is bounded by cap buckets whatever the length of the log.
//
// Columns listed in `categorical` (fix modes) keep the most frequent value of the bucket instead;
// with kind 'last' (the trajectory) a bucket keeps the last row it was given.

export class Decimator {
    constructor(keys, { cap = 4096, gapS, baseS, categorical = [], kind = 'minmax' }) {
        this.keys = keys;
        this.cap = cap;
        this.gapS = gapS;
        this.baseS = baseS;
        this.categorical = new Set(categorical);
        this.kind = kind;
        this.rows = [];        // exact rows while there are at most cap of them
        this.buckets = null;   // then buckets
        this.width = 0;
        this.origin = 0;
    }

    add(t, values) {
        if (this.buckets === null) {
            this.rows.push({ t, values });
            if (this.rows.length <= this.cap) return;
            const span = t - this.rows[0].t;
            this.origin = this.rows[0].t;
            this.width = this.baseS;
            while (span / this.width >= this.cap / 2) this.width *= 2;
            this.buckets = [];
            for (const r of this.rows) this.addToBucket(r.t, r.values);
            this.rows = [];
            return;
        }
        this.addToBucket(t, values);
        while (this.buckets.length > this.cap) this.merge();
    }

    addToBucket(t, values) {
        const idx = Math.floor((t - this.origin) / this.width);
        const last = this.buckets[this.buckets.length - 1];
        if (last && last.idx >= idx) this.absorb(last, t, values);
        else this.buckets.push(this.open(idx, t, values));
    }

    open(idx, t, values) {
        const b = { idx, tFirst: t, tLast: t, n: 0, col: {} };
        for (const k of this.keys) b.col[k] = { min: null, max: null, minFirst: true, counts: new Map(), last: null };
        this.absorb(b, t, values);
        return b;
    }

    absorb(b, t, values) {
        b.tLast = t;
        b.n++;
        for (const k of this.keys) {
            const v = values[k];
            const c = b.col[k];
            if (this.kind === 'last') { c.last = v ?? null; continue; }
            if (v == null) continue;
            if (this.categorical.has(k)) { c.counts.set(v, (c.counts.get(v) || 0) + 1); continue; }
            // the newest extreme is the later one of the two
            if (c.min === null || v < c.min) { c.min = v; c.minFirst = false; }
            if (c.max === null || v > c.max) { c.max = v; c.minFirst = true; }
        }
    }

    merge() {
        this.width *= 2;
        const out = [];
        for (const b of this.buckets) {
            const idx = Math.floor(b.idx / 2);
            const prev = out[out.length - 1];
            if (!prev || prev.idx !== idx) { b.idx = idx; out.push(b); continue; }
            prev.tLast = b.tLast;
            prev.n += b.n;
            for (const k of this.keys) {
                const p = prev.col[k], c = b.col[k];
                if (this.kind === 'last') { p.last = c.last; continue; }
                for (const [v, n] of c.counts) p.counts.set(v, (p.counts.get(v) || 0) + n);
                if (c.min === null) continue;
                if (p.min === null) { Object.assign(p, { min: c.min, max: c.max, minFirst: c.minFirst }); continue; }
                const minFrom = c.min < p.min ? 'later' : 'earlier';
                const maxFrom = c.max > p.max ? 'later' : 'earlier';
                const minFirst = minFrom === maxFrom ? (minFrom === 'earlier' ? p.minFirst : c.minFirst) : minFrom === 'earlier';
                p.min = Math.min(p.min, c.min);
                p.max = Math.max(p.max, c.max);
                p.minFirst = minFirst;
            }
        }
        this.buckets = out;
    }

    finish() {
        const t = [], series = {};
        for (const k of this.keys) series[k] = [];
        const push = (time, get) => { t.push(round3(time)); for (const k of this.keys) series[k].push(get(k)); };
        const nullRow = (a, b) => push((a + b) / 2, () => null);
        if (this.buckets === null) {
            let prev = null;
            for (const r of this.rows) {
                if (prev !== null && r.t - prev > this.gapS) nullRow(prev, r.t);
                push(r.t, k => r.values[k] ?? null);
                prev = r.t;
            }
            return { t, bucket_s: 0, gap_s: this.gapS, series };
        }
        let prev = null;
        for (const b of this.buckets) {
            if (prev && (b.idx > prev.idx + 1 || b.tFirst - prev.tLast > this.gapS)) nullRow(prev.tLast, b.tFirst);
            prev = b;
            if (this.kind === 'last') { push(b.tLast, k => b.col[k].last); continue; }
            const value = (k, first) => {
                const c = b.col[k];
                if (this.categorical.has(k)) return dominant(c.counts);
                if (c.min === null) return null;
                return (c.minFirst === first) ? c.min : c.max;
            };
            if (b.n === 1 || b.tFirst === b.tLast) { push(b.tFirst, k => value(k, true)); continue; }
            push(b.tFirst, k => value(k, true));
            push(b.tLast, k => value(k, false));
        }
        return { t, bucket_s: this.width, gap_s: Math.max(this.gapS, this.width), series };
    }
}

function dominant(counts) {
    let best = null, bestN = 0;
    for (const [v, n] of counts) if (n > bestN || (n === bestN && v < best)) { best = v; bestN = n; }
    return best;
}
function round3(t) { return Math.round(t * 1000) / 1000; }
