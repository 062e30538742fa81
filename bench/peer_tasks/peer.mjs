// DuckDB's side of bench/peers (in memory): "task seconds" lines for one mode on one file.
import { DuckDBInstance } from '@duckdb/node-api';
const [mode, path, count] = process.argv.slice(2);
const n = Number(count || 1);
const db = await DuckDBInstance.create(':memory:');
const c = await db.connect();
const seconds = async (f) => { const t = process.hrtime.bigint(); await f(); return Number(process.hrtime.bigint() - t) / 1e9; };
const load = () => c.run(`CREATE OR REPLACE TABLE t AS SELECT * FROM read_csv('${path}')`);
if (mode === 'csv') console.log('import', await seconds(load));
if (mode === 'column-stats') {
  await load();
  const f = () => c.run('SUMMARIZE t');
  await f();
  const times = [];
  for (let i = 0; i < n; ++i) times.push(await seconds(f));
  times.sort((a, b) => a - b);
  console.log('column-stats', times[Math.floor(n / 2)]);
}
