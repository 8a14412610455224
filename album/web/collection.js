/* The music collection: the pictures with their titles, the music with its
   repeat modes, and tracks chosen on demand by type, style, region, year and
   singer. A tick belongs to its track: it stays while the conditions change. */
(function (page) {
  'use strict';

  var album = page.album;
  var byId = page.byId;
  // In the order a track's tool tip lists them.
  var FIELDS = [
    { select: 'by-singer', field: 'singer' },
    { select: 'by-type', field: 'type' },
    { select: 'by-style', field: 'style' },
    { select: 'by-region', field: 'region' },
    { select: 'by-year', field: 'year' }
  ];
  var chosen = {};
  var matches = [];

  function showMusic() {
    var music = page.music;
    var track = page.currentTrack();
    var none = album.tracks.length === 0;
    var buttons = ['music-prev', 'music-pause', 'music-next', 'repeat-one', 'repeat-all', 'ondemand'];
    for (var i = 0; i < buttons.length; i++) byId(buttons[i]).disabled = none;
    byId('track').textContent =
      music.stopped || track < 0 ? page.musicAtRest() : page.trackName(track);
    byId('track-position').textContent =
      music.list.length > 0 && music.place >= 0 ? music.place + 1 + ' / ' + music.list.length : '';
    byId('music-pause').textContent = music.stopped || music.paused ? '播放' : '暂停';
    byId('repeat-one').setAttribute('aria-pressed', String(music.repeat === 'one'));
    byId('repeat-all').setAttribute('aria-pressed', String(music.repeat === 'all'));
    byId('repeat-note').hidden = music.repeat !== 'one';
  }

  function toggleRepeat(mode) {
    page.music.repeat = page.music.repeat === mode ? 'none' : mode;
    showMusic();
  }

  /* On demand. */
  function fillChoices() {
    for (var f = 0; f < FIELDS.length; f++) {
      var select = byId(FIELDS[f].select);
      select.appendChild(new Option('全部', ''));
      var seen = {};
      for (var t = 0; t < album.tracks.length; t++) {
        var text = album.tracks[t][FIELDS[f].field];
        if (!text || Object.prototype.hasOwnProperty.call(seen, text)) continue;
        seen[text] = true;
        select.appendChild(new Option(text, text));
      }
      select.addEventListener('change', search);
    }
  }

  function meets(track) {
    for (var f = 0; f < FIELDS.length; f++) {
      var condition = byId(FIELDS[f].select).value;
      if (condition && album.tracks[track][FIELDS[f].field] !== condition) return false;
    }
    return true;
  }

  function chosenTracks() {
    var list = [];
    for (var t = 0; t < album.tracks.length; t++) if (chosen[t]) list.push(t);
    return list;
  }

  function showCounts() {
    var count = chosenTracks().length;
    byId('match-count').textContent = '符合点播条件的曲目：' + matches.length + '首';
    byId('chosen-count').textContent = '已选择将播放的曲目：' + count + '首';
    byId('play-chosen').disabled = count === 0;
  }

  function search() {
    var list = byId('matches');
    while (list.firstChild) list.removeChild(list.firstChild);
    matches = [];
    for (var t = 0; t < album.tracks.length; t++) {
      if (!meets(t)) continue;
      matches.push(t);
      var row = document.createElement('label');
      var box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = !!chosen[t];
      box.setAttribute('data-track', String(t));
      row.appendChild(box);
      row.appendChild(document.createTextNode(page.trackName(t)));
      var texts = [];
      for (var f = 0; f < FIELDS.length; f++) texts.push(album.tracks[t][FIELDS[f].field]);
      row.title = texts.join(' · ');
      list.appendChild(row);
    }
    showCounts();
  }

  function closePanel() {
    if (!byId('ondemand-panel').hidden) page.closeDialog();
  }

  function setUpOnDemand() {
    fillChoices();
    byId('matches').addEventListener('change', function (event) {
      var box = event.target;
      var track = Number(box.getAttribute('data-track'));
      if (box.checked) chosen[track] = true;
      else delete chosen[track];
      showCounts();
    });
    byId('ondemand').addEventListener('click', function () {
      page.openDialog(byId('ondemand-panel'), byId('ondemand'), byId('by-type'));
    });
    byId('ondemand-close').addEventListener('click', closePanel);
    byId('play-chosen').addEventListener('click', function () {
      var list = chosenTracks();
      if (list.length === 0) return;
      page.playTracks(list);
      closePanel();
    });
    byId('drop-chosen').addEventListener('click', function () {
      chosen = {};
      search();
      if (page.music.list.length !== album.tracks.length) page.playTracks(page.allTracks());
      closePanel();
    });
    search();
  }

  // The button says what it does next, as the viewer's does.
  function showSlideshow(running) {
    var button = byId('auto');
    button.textContent = running ? '停止自动' : '进入自动';
    button.classList.toggle('running', running);
  }

  page.music.listeners.push(showMusic);
  page.pictures.slideshowListeners.push(showSlideshow);
  byId('music-prev').addEventListener('click', function () { page.stepMusic(-1); });
  byId('repeat-one').addEventListener('click', function () { toggleRepeat('one'); });
  byId('repeat-all').addEventListener('click', function () { toggleRepeat('all'); });
  byId('auto').addEventListener('click', function () {
    page.setSlideshow(!page.pictures.running);
  });
  setUpOnDemand();
  page.init();
})(AlbumPage);
