// What the live meter shows for the current fight of the followed log: pure, so the
// texts can be checked without a page.
import { formatCount, formatDurationMMSS, oneDecimal } from '../logreader/format.js';

export const METER_WAITING = 'Waiting for a fight';
export const METER_FOLLOWING = 'Following chat.log';
export const METER_OFF = 'Not following \u2014 start in the log reader';

const DASH = '\u2014';

// `current`: { fight, recent } (LiveLog.current), `following`: whether a session runs.
// The texts of lmDps, lmRecent, lmDamage, lmDuration, lmCrit and lmStatus, and
// `dimmed`: the figures are those of a fight that is over (or of a following that
// has stopped) and stay until the next fight starts.
export function meterFigures({ fight, recent }, following) {
  const running = Boolean(fight) && !fight.ended;
  return {
    dps: fight && fight.dps !== null ? oneDecimal(fight.dps) : DASH,
    recent: fight && recent !== null ? oneDecimal(recent) : DASH,
    damage: fight ? formatCount(fight.damage) : DASH,
    duration: fight ? formatDurationMMSS(fight.duration / 60) : DASH,
    crit: fight && fight.hits > 0 ? `${oneDecimal(fight.critRate)}%` : DASH,
    status: !following ? METER_OFF : running ? METER_FOLLOWING : METER_WAITING,
    dimmed: Boolean(fight) && (!running || !following),
  };
}
