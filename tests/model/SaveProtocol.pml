/*
 * The save of the update-state file, as a model that spin checks exhaustively.
 *
 * What is modelled. One target file T and the tool's temporary files. A file's bytes are
 * a set of bits: which writes its text derives from. OLD is the text the tool first
 * read. PW1 and PW2 are the profile writer's versions, SAVER the renaming saver's.
 * NEWTEXT marks the tool's own text. MIXED and PARTIAL mark a mixture of old and new
 * bytes and a half-written text. A missing T has no bits. A temporary file has a name
 * state: absent, part-written (<target>.<pid>-<n>-<n>.tmp) or whole
 * (<target>.<pid>-<n>-<n>.whole.tmp). The tool's steps carry the code's names, printed
 * as they run, so that a trail (spin -t) reads as the code does.
 *
 * Processes.
 * - Tool: Read, then Save. A power loss may cut it at any step that leaves a trace on
 *   disk. The next run (Read with Recover, then Save with RemoveAbandoned) follows it.
 *   Data is on disk only after a Flush; so is a rename of the temporary file to the
 *   other name. A crash before the Flush undoes that rename. Deletes and renames onto T
 *   are on disk at once.
 * - ProfileWriter: opens T sharing read and write but not delete, writes its next
 *   version, closes. The check's handle, DeleteProbe's and the in-place handle refuse
 *   its open. A missing T it creates, as the profile API does.
 * - Saver: renames its own copy over T once, or deletes T and creates it again. Only
 *   a handle that shares no delete stops it. Its copy is taken from T as it replaces it.
 * - Reader: holds T open for a moment, sharing no delete, as a virus scanner does.
 * - The environment, chosen once. NTFS knows the POSIX rename. NO_CLASS (old Windows,
 *   Wine) has a one-step classic rename. REFUSES knows the POSIX class, but its file
 *   system refuses to replace an open target. FAT has no POSIX class and replaces in two
 *   steps: it deletes T's entry, then renames the temporary file.
 * The other programs do not crash. What they lose themselves is not the tool's loss.
 *
 * The save, as Replacement runs it.
 * - Commit, after every Write: Flush, then MarkWhole (renamed whole, flushed), on every
 *   route. Then each attempt is a Check and a rename.
 * - PosixRename first. Its "in use" opens DeleteProbe while the check's handle is open.
 *   A holder refuses the probe: pause, Check again, within the budget.
 * - An open probe refuses every new holder that shares no delete. So PosixRename is
 *   asked again under it. A second "in use" opens a look handle by name, probe still
 *   open (NameStillMeans). The look takes no part in sharing.
 * - Where the name now means another file, T has changed: redo on the new bytes.
 *   Only where it still means the checked file is the "in use" the file system's own.
 *   Then the rest of the save goes the classic way.
 * - A class the system does not know sends it there at once. The classic rename closes
 *   the probe and the check's handle first.
 * - A rename still "in use" once the budget is spent goes in place
 *   (CopyTemporaryInPlace). A redo goes back to the rename that the save had come to.
 * - After a rename, the renamed handle closes. The Flush goes through a handle that
 *   shares read, write and delete. Its failure fails the save, the new text in place.
 * - A redo reads T again, and Restart renames the temporary file back to the
 *   part-written name and flushes it. Then it is written again.
 * - RemoveAbandoned keeps a whole leftover only where the read found no T and T is
 *   still missing. Every other leftover that no one holds goes.
 * Not modelled: answers other than those above (they send the save in place), a reader
 * that shares no read, a second power loss. Nor the identity read: its handle takes no
 * part in sharing.
 *
 * Invariants, checked once every process has ended.
 * - never_partial: T never holds a half-written text, nor a text made on one.
 * - mixture_excused: a mixture of old and new bytes only where it is excused.
 * - file_kept: T still derives from the old text. A missing T or a text made on
 *   nothing fails it.
 * - writes_kept: every completed write of another program is in T. A write lost at
 *   a replace is forgiven only where an excuse covers the window that let it in. The
 *   old text is file_kept's, so that a lost file and a lost write tell apart.
 * - no_temp_left: no temporary file is left, unless the last run left the file alone
 *   at its first read. That run saves nothing, and RemoveAbandoned belongs to Save.
 * A run that stops with processes blocked fails as an invalid end state.
 *
 * Switches (spin -DNAME=0 or 1). An excuse that is on forgives what its window loses.
 * - EXCUSE_RECREATE (1): another program renames over T, or deletes and re-creates it,
 *   between the tool's Check and its rename. Writes to the new T there count too. On the
 *   classic route this window ends as the check's handle closes.
 * - EXCUSE_IN_PLACE_CRASH (1): a crash while T is written in place, from Grow to its
 *   Flush, leaves new bytes over old ones.
 * - EXCUSE_CLASSIC_WINDOW (1): a write between the close of the check's handle and
 *   the classic rename. It counts only where the system lacks the POSIX class or the file
 *   system refuses the replace.
 * - EXCUSE_RECREATED_AFTER_CRASH (1): a crash between FAT's two steps, after which
 *   another program creates T before the next run. That run finds T, does not recover,
 *   and RemoveAbandoned deletes the whole leftover: the only copy of the old text.
 * - OLD_DESIGN (0): the design before DeleteProbe, MarkWhole and Recover. One "in use"
 *   answer from PosixRename sends the rest of the save the classic way. The next run
 *   deletes every leftover. Nothing excuses the classic window after a holder's answer.
 * Bounds: MAX_PAUSES (1) and MAX_REDOS (1) are the retry budget. PROFILE_WRITES (2)
 * is how often the profile writer writes; READER_RUNS and SAVER_RUNS (1) start the
 * others. ONLY_ENV (0 = each) picks one environment: 1 NTFS, 2 NO_CLASS, 3 REFUSES,
 * 4 FAT.
 *
 * By hand, in a scratch folder, with the switches of a run:
 * - spin -DEXCUSE_RECREATE=0 -a SaveProtocol.pml && gcc -O2 -DSAFETY -DCOLLAPSE -o pan pan.c
 * - ./pan -m100000 prints "errors: 0" where the invariants hold.
 * - spin -DEXCUSE_RECREATE=0 -t SaveProtocol.pml replays a counterexample in steps.
 * tests/model/check-model.sh does the same and reads pan's answer.
 */

#ifndef EXCUSE_RECREATE
#define EXCUSE_RECREATE 1
#endif
#ifndef EXCUSE_IN_PLACE_CRASH
#define EXCUSE_IN_PLACE_CRASH 1
#endif
#ifndef EXCUSE_CLASSIC_WINDOW
#define EXCUSE_CLASSIC_WINDOW 1
#endif
#ifndef EXCUSE_RECREATED_AFTER_CRASH
#define EXCUSE_RECREATED_AFTER_CRASH 1
#endif
#ifndef OLD_DESIGN
#define OLD_DESIGN 0
#endif
#ifndef MAX_PAUSES
#define MAX_PAUSES 1
#endif
#ifndef MAX_REDOS
#define MAX_REDOS 1
#endif
#ifndef PROFILE_WRITES
#define PROFILE_WRITES 2
#endif
#ifndef READER_RUNS
#define READER_RUNS 1
#endif
#ifndef SAVER_RUNS
#define SAVER_RUNS 1
#endif
#ifndef ONLY_ENV
#define ONLY_ENV 0
#endif

#define NTFS 1
#define NO_CLASS 2
#define REFUSES 3
#define FAT 4

/* What a text derives from. */
#define OLD 1
#define PW1 2
#define PW2 4
#define SAVER 8
#define NEWTEXT 16
#define MIXED 32
#define PARTIAL 64
#define OTHERS (OLD | PW1 | PW2 | SAVER)

/* A temporary file's name. */
#define ABSENT 0
#define UNFINISHED 1
#define WHOLE 2

/* Where the tool stands between its Check and its replace. */
#define W_NONE 0
#define W_CHECKED 1
#define W_CLASSIC 2

/* Which windows other programs wrote in since the last Check. */
#define G_RECREATE 1
#define G_CLASSIC 2
#define G_UNEXCUSED 4

#define A_OK 0
#define A_IN_USE 1
#define A_CHANGED 2
#define A_REFUSED 3
#define A_CRASH 4

mtype = { Read, Recover, Attributes, Probe, RemoveAbandoned, CreateTemporary, Write, Flush,
          Check, PosixRename, DeleteProbe, NameStillMeans, MarkWhole, Restart, Replace,
          OpenInPlace, Grow, Cut };

byte env;
bool t_here = 1;
byte t_mask = OLD;
bool pw_hold, rd_hold;     /* the profile writer's and the reader's handles on T */
bool check_open, ip_open;  /* the tool's check handle and in-place handle on T */
bool probe_open;           /* DeleteProbe's handle on T, open through the second PosixRename */
/* Slot 0 is the first run's temporary file, slot 1 the next run's. */
byte tmp_name[2], tmp_disk[2], tmp_mask[2];
bool tmp_flushed[2];
byte done_mask = OLD;      /* every write completed so far, the old text included */
byte forgiven;             /* writes lost in an excused window */
byte win, gap;
bool t_new;                /* T is not the file that the last Check saw */
bool fat_half;             /* the crash fell between FAT's two steps */
bool left_alone;

/* Another program changed T: which window let it in. Past the Check, only a T that
   others replaced may change. On NTFS nothing excuses the classic route. */
#define NOTE_GAP \
  if \
  :: win == W_CHECKED && t_new -> gap = gap | G_RECREATE \
  :: win == W_CHECKED && !t_new -> gap = gap | G_UNEXCUSED \
  :: win == W_CLASSIC && env == NTFS -> gap = gap | G_UNEXCUSED \
  :: win == W_CLASSIC && env != NTFS -> gap = gap | G_CLASSIC \
  :: else -> skip \
  fi

#define EXCUSED (gap != 0 && (gap & G_UNEXCUSED) == 0 && \
                 (EXCUSE_RECREATE || (gap & G_RECREATE) == 0) && \
                 (EXCUSE_CLASSIC_WINDOW || (gap & G_CLASSIC) == 0))

/* T is about to be replaced by text m: what others wrote since the Check is lost. */
#define FORGIVE(m) \
  lost = t_mask & ~(m) & OTHERS; \
  if \
  :: lost != 0 && EXCUSED -> forgiven = forgiven | lost \
  :: else -> skip \
  fi

/* Another program creates the missing T before Recover: the whole leftover will never
   become T again. */
#define CREATED_AFTER_CRASH \
  if \
  :: fat_half && tmp_name[0] == WHOLE && EXCUSE_RECREATED_AFTER_CRASH -> \
     forgiven = forgiven | (tmp_mask[0] & OTHERS) \
  :: else -> skip \
  fi

/* The temporary file becomes T. */
#define REPLACE_T \
  FORGIVE(tmp_mask[slot]); \
  t_here = 1; t_mask = tmp_mask[slot]; tmp_name[slot] = ABSENT; tmp_disk[slot] = ABSENT

/* Only the first run is cut: one power loss, then a run to its end. */
#define MAYCRASH if :: runno == 1 -> goto crash :: true -> skip fi

/* A holder that shares no delete. */
#define HELD (pw_hold || rd_hold)

#define STEP(name) printf("tool run %d: %e\n", runno, name)
#define SAY(what) printf(what)

proctype Tool() {
  byte runno = 1;
  byte slot, pauses, redos, text, ip, answer, lost;
  bool classic, go_in_place, seen_here, first_read;
  byte seen_mask;

newrun:
  slot = runno - 1; pauses = 0; redos = 0; classic = 0; go_in_place = 0; first_read = 1; ip = 0;
read:
  atomic {
    STEP(Read);
#if !OLD_DESIGN
    /* Only the first run's file can be a leftover, and only in the next run. */
    if
    :: !t_here && tmp_name[0] == WHOLE && runno == 2 ->
       STEP(Recover); t_here = 1; t_mask = tmp_mask[0]; tmp_name[0] = ABSENT; tmp_disk[0] = ABSENT
    :: else -> skip
    fi;
#endif
    if
    :: pw_hold -> answer = A_IN_USE
    :: else -> answer = A_OK; seen_here = t_here; seen_mask = t_mask
    fi
  }
  if
  :: answer == A_IN_USE && pauses < MAX_PAUSES -> SAY("  -> in use, pause\n"); pauses++; goto read
  :: answer == A_IN_USE && pauses >= MAX_PAUSES && first_read -> SAY("  -> held: left alone\n"); left_alone = 1; goto finish
  :: answer == A_IN_USE && pauses >= MAX_PAUSES && !first_read -> goto failed
  :: answer == A_OK && first_read && !seen_here -> SAY("  -> no file\n")
  :: answer == A_OK && first_read && seen_here -> skip
  :: answer == A_OK && !first_read -> goto rewrite
  fi;

  atomic { STEP(Attributes); STEP(Probe) };
  atomic {
    STEP(RemoveAbandoned);
    if
#if OLD_DESIGN
    :: runno == 2 && tmp_name[0] != ABSENT ->
#else
    /* A whole leftover stays where the read found no T and there is still none: it may
       be the only copy. Recover has put back any such leftover, so here none stays,
       and no_temp_left would name one that did. */
    :: runno == 2 && tmp_name[0] == WHOLE && !seen_here && !t_here -> skip
    :: runno == 2 && tmp_name[0] != ABSENT && (seen_here || t_here || tmp_name[0] != WHOLE) ->
#endif
       tmp_name[0] = ABSENT; tmp_disk[0] = ABSENT
    :: else -> skip
    fi
  };
  atomic {
    STEP(CreateTemporary);
    tmp_name[slot] = UNFINISHED; tmp_disk[slot] = UNFINISHED; tmp_mask[slot] = PARTIAL; tmp_flushed[slot] = 0
  };
  text = seen_mask | NEWTEXT;
  atomic { STEP(Write); tmp_mask[slot] = text };
  MAYCRASH;
  goto commit;

  /* A redo: the text made again on the newer bytes, over the same temporary file. */
rewrite:
  text = seen_mask | NEWTEXT;
#if !OLD_DESIGN
  /* Replacement::Restart: emptied under the part-written name. */
  if
  :: tmp_name[slot] == WHOLE ->
     atomic { STEP(Restart); tmp_name[slot] = UNFINISHED };
     MAYCRASH;
     atomic { STEP(Flush); tmp_disk[slot] = UNFINISHED };
     MAYCRASH
  :: else -> skip
  fi;
#endif
  atomic { STEP(Write); tmp_mask[slot] = text; tmp_flushed[slot] = 0 };
  MAYCRASH;

  /* Replacement::Commit: the text flushed and marked whole before the first Check. */
commit:
  atomic { STEP(Flush); tmp_flushed[slot] = 1; tmp_disk[slot] = tmp_name[slot] };
  MAYCRASH;
#if !OLD_DESIGN
  atomic { STEP(MarkWhole); tmp_name[slot] = WHOLE };
  MAYCRASH;
  atomic { STEP(Flush); tmp_disk[slot] = WHOLE };
  MAYCRASH;
#endif

  /* One attempt: Check, then the rename that the save has come to. */
attempt:
  if
  :: go_in_place -> goto in_place
  :: else -> skip
  fi;
  atomic {
    STEP(Check);
    if
    :: pw_hold -> answer = A_IN_USE
    :: !pw_hold && (t_here != seen_here || t_mask != seen_mask) -> answer = A_CHANGED
    :: else -> answer = A_OK; check_open = t_here; t_new = !t_here; win = W_CHECKED; gap = 0
    fi
  }
  if
  :: answer == A_IN_USE -> SAY("  -> in use\n"); goto in_use
  :: answer == A_CHANGED -> SAY("  -> target changed\n"); goto changed
  :: answer == A_OK && classic -> goto classic_rename
  :: answer == A_OK && !classic -> skip
  fi;
  atomic {
    STEP(PosixRename);
    if
    :: env == NO_CLASS || env == FAT -> answer = A_REFUSED
    :: env == NTFS && t_here && HELD -> answer = A_IN_USE
    :: env == REFUSES && t_here && (HELD || check_open) -> answer = A_IN_USE
    :: else -> answer = A_OK; REPLACE_T
    fi
  }
  if
  :: answer == A_REFUSED -> SAY("  -> class unknown: classic rename from now on\n"); classic = 1; goto classic_rename
  :: answer == A_IN_USE -> SAY("  -> in use\n")
  :: answer == A_OK -> SAY("  -> replaced\n"); goto renamed
  fi;
#if OLD_DESIGN
  SAY("  -> classic rename from now on\n");
  classic = 1;
  goto classic_rename;
#else
  /* A DELETE handle opens only where every handle on T shares delete. Open, it refuses
     every new holder that does not. */
  atomic {
    STEP(DeleteProbe);
    if
    :: HELD -> answer = A_IN_USE; check_open = 0; win = W_NONE
    :: else -> answer = A_OK; probe_open = t_here
    fi
  }
  if
  :: answer == A_IN_USE -> SAY("  -> sharing violation: a holder\n"); goto in_use
  :: else -> SAY("  -> opens\n")
  fi;
  atomic {
    STEP(PosixRename);
    if
    :: env == NTFS && t_here && HELD -> answer = A_IN_USE
    :: env == REFUSES && t_here && (HELD || check_open || probe_open) -> answer = A_IN_USE
    :: else -> answer = A_OK; REPLACE_T; probe_open = 0
    fi
  }
  if
  :: answer == A_OK -> SAY("  -> replaced\n"); goto renamed
  :: else -> SAY("  -> in use again\n")
  fi;
  /* The look opens by name and compares file IDs with the check's handle. The probe
     closes once it has answered. A file made or renamed onto T since the Check is
     another file. */
  atomic {
    STEP(NameStillMeans);
    if
    :: t_here && !t_new -> answer = A_OK
    :: else -> answer = A_CHANGED
    fi;
    probe_open = 0
  }
  if
  :: answer == A_CHANGED -> SAY("  -> another file: target changed\n"); goto changed
  :: else -> SAY("  -> the checked file: classic rename from now on\n"); classic = 1
  fi;
#endif

  /* The classic rename is refused while any handle is open on T, ours too. It is the
     last call of the code's Replace step. */
classic_rename:
  atomic { check_open = 0; win = W_CLASSIC };
  atomic {
    STEP(Replace);
    if
    :: t_here && HELD -> answer = A_IN_USE; win = W_NONE
    :: !(t_here && HELD) && !(env == FAT && t_here) -> answer = A_OK; REPLACE_T
    :: !(t_here && HELD) && env == FAT && t_here ->
       /* FAT: T's entry goes first, and a power loss may fall before the rename. */
       FORGIVE(tmp_mask[slot]);
       t_here = 0; t_mask = 0;
       if
       :: runno == 1 -> answer = A_CRASH; fat_half = 1; win = W_NONE
       :: true -> answer = A_OK; REPLACE_T
       fi
    fi
  }
  if
  :: answer == A_IN_USE -> SAY("  -> in use\n"); goto in_use
  :: answer == A_CRASH -> SAY("  -> T's entry deleted\n"); goto crash
  :: else -> SAY("  -> replaced\n")
  fi;

  /* The renamed handle shares nothing, so it closes first. The flush goes through a
     handle that shares read, write and delete: no writer is refused meanwhile. */
renamed:
  atomic { check_open = 0; win = W_NONE };
  MAYCRASH;
  if
  :: atomic { STEP(Flush); SAY("  -> through a new handle\n") }
  :: atomic { STEP(Flush); SAY("  -> fails: exit 1, the new text in place\n") }
  fi;
  goto finish;

  /* Replacement::CopyTemporaryInPlace. */
in_place:
  atomic {
    STEP(OpenInPlace);
    if
    :: t_here && HELD -> answer = A_IN_USE
    :: !t_here -> answer = A_REFUSED
    :: else -> answer = A_OK; ip_open = 1
    fi
  }
  if
  :: answer == A_IN_USE && pauses < MAX_PAUSES -> SAY("  -> sharing violation, pause\n"); pauses++; goto in_place
  :: answer == A_IN_USE && pauses >= MAX_PAUSES -> SAY("  -> sharing violation\n"); goto failed
  :: answer == A_REFUSED && seen_here -> SAY("  -> target vanished\n"); goto changed
  :: answer == A_REFUSED && !seen_here -> SAY("  -> no file\n"); goto failed
  :: answer == A_OK -> skip
  fi;
  /* The handle shares nothing: no one else sees T until it closes. */
  atomic {
    STEP(Check);
    if
    :: t_mask != seen_mask || !seen_here -> answer = A_CHANGED
    :: else -> answer = A_OK
    fi
  }
  if
  :: answer == A_CHANGED -> SAY("  -> target changed\n"); goto changed
  :: else -> skip
  fi;
  /* T's new bytes count only from the Flush; a crash before it leaves a mixture. */
  atomic { STEP(Grow); ip = 1 };
  MAYCRASH;
  atomic { STEP(Write); ip = 2 };
  MAYCRASH;
  /* Cut: SetEndOfFile in Replacement::CopyTemporaryInPlace, or in Replacement::Commit
     where no temporary file was made. */
  atomic { STEP(Cut); ip = 3 };
  MAYCRASH;
  atomic { STEP(Flush); t_mask = text; ip = 0 };
  MAYCRASH;
  atomic { ip_open = 0; tmp_name[slot] = ABSENT; tmp_disk[slot] = ABSENT };
  goto finish;

  /* The check's handle is closed by now. The one budget pays for every pause. */
in_use:
  if
  :: pauses < MAX_PAUSES -> SAY("  -> pause\n"); pauses++
  :: else -> SAY("  -> budget spent: in place\n"); go_in_place = 1
  fi;
  goto attempt;

  /* A redo takes the rename route again; a classic rename stays classic. */
changed:
  atomic { check_open = 0; ip_open = 0; win = W_NONE; go_in_place = 0 };
  if
  :: redos < MAX_REDOS -> redos++; first_read = 0; goto read
  :: else -> goto failed
  fi;

failed:
  SAY("  -> save fails\n");
  atomic { check_open = 0; ip_open = 0; win = W_NONE; tmp_name[slot] = ABSENT; tmp_disk[slot] = ABSENT };
  goto finish;

  /* The tool's handles go; so do unflushed data and renames of its temporary file. */
crash:
  atomic {
    check_open = 0; ip_open = 0; probe_open = 0; win = W_NONE;
    if
    :: ip != 0 -> t_mask = text | MIXED; ip = 0
    :: else -> skip
    fi;
    tmp_name[0] = tmp_disk[0];
    if
    :: tmp_name[0] != ABSENT && !tmp_flushed[0] -> tmp_mask[0] = PARTIAL
    :: else -> skip
    fi
  }
  printf("tool run 1: crash (power loss)\n");
  runno = 2;
  goto newrun;

finish:
  printf("tool run %d: done\n", runno)
}

proctype ProfileWriter() {
  byte n = 0;
  do
  :: n < PROFILE_WRITES ->
     atomic {
       !check_open && !ip_open && !probe_open ->
       pw_hold = 1;
       if
       :: !t_here ->
          printf("profile writer: creates T\n");
          CREATED_AFTER_CRASH;
          t_here = 1; t_mask = 0; t_new = 1; NOTE_GAP
       :: else -> printf("profile writer: opens T\n")
       fi
     }
     atomic {
       n++;
       if
       :: n == 1 -> t_mask = t_mask | PW1; done_mask = done_mask | PW1
       :: else -> t_mask = t_mask | PW2; done_mask = done_mask | PW2
       fi;
       NOTE_GAP;
       pw_hold = 0;
       printf("profile writer: writes version %d, closes\n", n)
     }
  :: break
  od
}

proctype Reader() {
  if
  :: atomic { t_here && !ip_open && !probe_open -> rd_hold = 1; printf("reader: opens T, sharing no delete\n") };
     atomic { rd_hold = 0; printf("reader: closes\n") }
  :: skip
  fi
}

proctype Saver() {
  byte m;
  if
  :: atomic {
       t_here && !HELD && !ip_open ->
       t_mask = t_mask | SAVER; done_mask = done_mask | SAVER; check_open = 0; probe_open = 0; t_new = 1; NOTE_GAP;
       printf("saver: renames its copy over T\n")
     }
  :: atomic {
       t_here && !HELD && !ip_open ->
       m = t_mask; t_here = 0; t_mask = 0; check_open = 0; probe_open = 0; t_new = 1; NOTE_GAP;
       printf("saver: deletes T\n")
     };
     atomic {
       !check_open && !ip_open ->
       if
       :: !t_here -> CREATED_AFTER_CRASH
       :: else -> skip
       fi;
       t_mask = m | t_mask | SAVER; t_here = 1; done_mask = done_mask | SAVER; NOTE_GAP;
       printf("saver: creates T\n")
     }
  :: skip
  fi
}

init {
  bool never_partial, mixture_excused, file_kept, writes_kept, no_temp_left;
  atomic {
    if
    :: ONLY_ENV == 0 || ONLY_ENV == NTFS -> env = NTFS
    :: ONLY_ENV == 0 || ONLY_ENV == NO_CLASS -> env = NO_CLASS
    :: ONLY_ENV == 0 || ONLY_ENV == REFUSES -> env = REFUSES
    :: ONLY_ENV == 0 || ONLY_ENV == FAT -> env = FAT
    fi;
    printf("environment %d (1 NTFS, 2 no POSIX class, 3 file system refuses, 4 FAT)\n", env);
    run Tool();
    run ProfileWriter();
#if READER_RUNS
    run Reader();
#endif
#if SAVER_RUNS
    run Saver();
#endif
    skip
  }
  _nr_pr == 1;
  d_step {
    never_partial = (t_mask & PARTIAL) == 0;
    mixture_excused = (t_mask & MIXED) == 0 || EXCUSE_IN_PLACE_CRASH;
    file_kept = ((t_mask | forgiven) & OLD) != 0;
    writes_kept = ((t_mask | forgiven) & done_mask & ~OLD) == (done_mask & ~OLD);
    no_temp_left = left_alone || (tmp_name[1] == ABSENT && tmp_name[0] == ABSENT)
  }
  printf("end: T derives from %d (1 old, 2 and 4 profile writes, 8 saver, 16 tool, 32 mixture, 64 partial), forgiven %d\n",
         t_mask, forgiven);
  assert(never_partial);
  assert(mixture_excused);
  assert(file_kept);
  assert(writes_kept);
  assert(no_temp_left)
}
