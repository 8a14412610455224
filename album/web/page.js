/* What both album pages share: the pictures and their slideshow, the music, the
   notice of missing files and the start button. The album's texts come from
   album.js as data and reach the page only through textContent.
   Written for old phones too: no modules, no arrow functions. */
var AlbumPage = (function () {
  'use strict';

  var SLIDESHOW_MS = 5000;

  var album = window.ALBUM || { fields: { pictures: [], tracks: [] }, pictures: [], tracks: [], missing: [] };

  function byId(id) {
    return document.getElementById(id);
  }

  // What the catalogue keeps in a field nobody filled in, as album.js lists it
  // with the field's key.
  var picturePlaceholders = {};
  var unnamedTrack = null;
  for (var f = 0; f < album.fields.pictures.length; f++) {
    picturePlaceholders[album.fields.pictures[f].placeholder] = true;
  }
  for (f = 0; f < album.fields.tracks.length; f++) {
    if (album.fields.tracks[f].key === 'name') unnamedTrack = album.fields.tracks[f].placeholder;
  }

  // A placeholder of a picture's field shows as a dash.
  function shown(text) {
    return !text || Object.prototype.hasOwnProperty.call(picturePlaceholders, text) ? '—' : text;
  }

  // What the music line says when no track plays.
  function musicAtRest() {
    if (album.tracks.length === 0) return '这本像册没有背景音乐';
    return music.started ? '音乐已停止' : '共 ' + album.tracks.length + ' 首乐曲，点“播放”开始';
  }

  function trackName(index) {
    var name = album.tracks[index].name;
    return !name || name === unnamedTrack ? '第' + (index + 1) + '首' : name;
  }

  // Buttons take no focus from the mouse, so that the space bar and the arrows
  // always reach the page's own keys.
  function keepFocus(button) {
    button.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
  }

  /* One notice for every file the album lacks. */
  var missing = [];
  function reportMissing(file) {
    if (missing.indexOf(file) >= 0) return;
    missing.push(file);
    var notice = byId('notice');
    notice.textContent = '这本像册缺少或无法显示这些文件：' + missing.join('、');
    notice.hidden = false;
  }

  /* The pictures. */
  var pictures = {
    count: album.pictures.length,
    current: -1,
    running: false,
    timer: null,
    listeners: [], // told of every picture shown
    slideshowListeners: [] // told when the slideshow starts or stops
  };

  function picturePath(index) {
    return 'Data/' + album.pictures[index].photo;
  }

  function schedule() {
    clearTimeout(pictures.timer);
    pictures.timer = pictures.running
      ? setTimeout(function () { showPicture(pictures.current + 1); }, SLIDESHOW_MS)
      : null;
  }

  function showPicture(index) {
    var count = pictures.count;
    if (count === 0) return;
    index = ((index % count) + count) % count;
    pictures.current = index;
    var picture = album.pictures[index];
    var photo = byId('photo');
    byId('photo-missing').hidden = true;
    photo.hidden = false;
    photo.setAttribute('src', picturePath(index));
    photo.alt = shown(picture.title);
    byId('position').textContent = index + 1 + ' / ' + count;
    byId('title').textContent = shown(picture.title);
    for (var i = 0; i < pictures.listeners.length; i++) pictures.listeners[i](index, picture);
    // The next picture is fetched while this one is looked at.
    if (count > 1) new Image().src = picturePath((index + 1) % count);
    schedule();
  }

  function setSlideshow(running) {
    pictures.running = running && pictures.count > 0;
    schedule();
    for (var i = 0; i < pictures.slideshowListeners.length; i++) {
      pictures.slideshowListeners[i](pictures.running);
    }
  }

  function photoFailed() {
    var index = pictures.current;
    var photo = byId('photo');
    if (index < 0 || photo.getAttribute('src') !== picturePath(index)) return;
    photo.hidden = true;
    var line = byId('photo-missing');
    line.textContent = '第 ' + (index + 1) + ' 张图片缺失或已损坏，无法显示';
    line.hidden = false;
    reportMissing(picturePath(index));
  }

  function onKey(event) {
    var target = event.target;
    if (target && (target.tagName === 'SELECT' || target.tagName === 'INPUT')) return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var step = null;
    switch (event.key) {
      case 'ArrowRight': case 'Right': case 'PageDown': step = pictures.current + 1; break;
      case 'ArrowLeft': case 'Left': case 'PageUp': step = pictures.current - 1; break;
      case 'Home': step = 0; break;
      case 'End': step = pictures.count - 1; break;
      case ' ': case 'Spacebar':
        event.preventDefault();
        setSlideshow(!pictures.running);
        return;
      default: return;
    }
    event.preventDefault();
    showPicture(step);
  }

  // A swipe across the picture turns it like the arrows.
  function watchSwipes(frame) {
    var startX = null;
    var startY = 0;
    frame.addEventListener('touchstart', function (event) {
      if (event.touches.length !== 1) { startX = null; return; }
      startX = event.touches[0].clientX;
      startY = event.touches[0].clientY;
    }, { passive: true });
    frame.addEventListener('touchend', function (event) {
      if (startX === null) return;
      var dx = event.changedTouches[0].clientX - startX;
      var dy = event.changedTouches[0].clientY - startY;
      startX = null;
      if (Math.abs(dx) > 40 && Math.abs(dx) > Math.abs(dy)) showPicture(pictures.current + (dx < 0 ? 1 : -1));
    });
  }

  /* The music: a list of album tracks played in order. A track that fails is
     skipped until the user asks for music again; when none of the list plays,
     the music stops. */
  var music = {
    list: [],
    place: -1,
    repeat: 'all', // 'none', 'one' or 'all'
    failed: {},
    paused: true,
    stopped: true,
    started: false, // until the first track is asked for
    listeners: []
  };

  function musicChanged() {
    for (var i = 0; i < music.listeners.length; i++) music.listeners[i]();
  }

  function currentTrack() {
    return music.place >= 0 && music.place < music.list.length ? music.list[music.place] : -1;
  }

  function playable(track) {
    return album.tracks[track].play ? 'Data/' + album.tracks[track].play : null;
  }

  function playPlace(place) {
    var player = byId('player');
    music.place = place;
    var track = currentTrack();
    var source = playable(track);
    if (!source) {
      trackFailed('Data/' + album.tracks[track].file);
      return;
    }
    music.started = true;
    music.stopped = false;
    music.paused = false;
    player.setAttribute('src', source);
    resume();
    musicChanged();
  }

  function resume() {
    var player = byId('player');
    var started = player.play();
    if (started && started.catch) {
      started.catch(function (error) {
        // Sound waits for a gesture: the start button asks for one.
        if (error && error.name === 'NotAllowedError') {
          music.paused = true;
          byId('start').hidden = false;
          musicChanged();
        }
      });
    }
  }

  // The place after `place` in the list that has not failed; -1 when none.
  function nextPlace(place, wrap) {
    var length = music.list.length;
    for (var step = 1; step <= length; step++) {
      var candidate = place + step;
      if (candidate >= length) {
        if (!wrap) return -1;
        candidate -= length;
      }
      if (!music.failed[music.list[candidate]]) return candidate;
    }
    return -1;
  }

  function stopMusic() {
    var player = byId('player');
    player.pause();
    player.removeAttribute('src');
    music.stopped = true;
    music.paused = true;
    musicChanged();
  }

  function trackFailed(file) {
    reportMissing(file);
    music.failed[currentTrack()] = true;
    var place = nextPlace(music.place, true);
    if (place < 0) stopMusic();
    else playPlace(place);
  }

  function trackEnded() {
    if (music.repeat === 'one') {
      playPlace(music.place);
      return;
    }
    var place = nextPlace(music.place, music.repeat === 'all');
    if (place < 0) stopMusic();
    else playPlace(place);
  }

  function playTracks(list) {
    music.list = list.slice();
    music.failed = {};
    if (music.list.length === 0) stopMusic();
    else playPlace(0);
  }

  function stepMusic(delta) {
    var length = music.list.length;
    if (length === 0) return;
    music.failed = {};
    playPlace((((music.place < 0 ? 0 : music.place) + delta) % length + length) % length);
  }

  function toggleMusic() {
    var player = byId('player');
    if (music.list.length === 0) return;
    if (music.stopped) {
      playTracks(music.list);
      return;
    }
    if (player.paused) {
      music.paused = false;
      resume();
    } else {
      music.paused = true;
      player.pause();
    }
    musicChanged();
  }

  function allTracks() {
    var list = [];
    for (var i = 0; i < album.tracks.length; i++) list.push(i);
    return list;
  }

  /* Setting the page up. */
  function start() {
    byId('start').hidden = true;
    setSlideshow(true);
    if (music.stopped) playTracks(music.list);
    else if (byId('player').paused) toggleMusic();
  }

  function init() {
    var player = byId('player');
    var photo = byId('photo');
    photo.addEventListener('error', photoFailed);
    player.addEventListener('ended', trackEnded);
    player.addEventListener('error', function () {
      if (player.getAttribute('src')) trackFailed(player.getAttribute('src'));
    });
    player.addEventListener('play', musicChanged);
    player.addEventListener('pause', musicChanged);
    document.addEventListener('keydown', onKey);
    watchSwipes(byId('frame'));

    var buttons = document.getElementsByTagName('button');
    for (var i = 0; i < buttons.length; i++) keepFocus(buttons[i]);
    byId('prev').addEventListener('click', function () { showPicture(pictures.current - 1); });
    byId('next').addEventListener('click', function () { showPicture(pictures.current + 1); });
    byId('start').addEventListener('click', start);
    byId('music-pause').addEventListener('click', toggleMusic);
    byId('music-next').addEventListener('click', function () { stepMusic(1); });

    for (var m = 0; m < album.missing.length; m++) reportMissing(album.missing[m]);
    music.list = allTracks();
    if (pictures.count === 0) {
      photo.hidden = true;
      byId('photo-missing').textContent = '这本像册里没有图片。';
      byId('photo-missing').hidden = false;
    } else {
      showPicture(0);
    }
    byId('start').hidden = false;
    musicChanged();
  }

  return {
    album: album,
    byId: byId,
    shown: shown,
    trackName: trackName,
    musicAtRest: musicAtRest,
    reportMissing: reportMissing,
    pictures: pictures,
    showPicture: showPicture,
    setSlideshow: setSlideshow,
    music: music,
    currentTrack: currentTrack,
    playTracks: playTracks,
    allTracks: allTracks,
    stepMusic: stepMusic,
    toggleMusic: toggleMusic,
    init: init
  };
})();
