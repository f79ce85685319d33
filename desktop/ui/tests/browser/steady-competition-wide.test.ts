// The competition screens hold still in a desktop's window, in both languages.
import { competitionScreensHoldStill } from './steady-competition';

competitionScreensHoldStill([
  { language: 'sr', theme: 'light', width: 1200, height: 800 },
  { language: 'en', theme: 'light', width: 1200, height: 800 },
]);
